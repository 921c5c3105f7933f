import { describe, expect, it } from 'vitest';
import { capturedPage, type CapturedPage } from './captured-pages';
import { findCoverImage } from './cover';
import { findParentSeries, parseIssueImages } from './issue';
import { parseLatestCatalogue, parseSearchResults } from './listing';
import { runParseJob } from './parse-jobs';
import type { ParseJobName } from './parse-protocol';
import { parseSeriesDetail } from './series';

describe('parse jobs', () => {
  it.each<[ParseJobName, CapturedPage, (html: string) => unknown]>([
    ['latestCatalogue', 'front-page', parseLatestCatalogue],
    ['searchResults', 'front-page', parseSearchResults],
    ['seriesDetail', 'series-batman', parseSeriesDetail],
    ['issueImages', 'issue-batman-v1-annual-001', parseIssueImages],
    ['parentSeries', 'issue-batman-v1-annual-001', findParentSeries],
    ['coverImage', 'series-batman', findCoverImage],
  ])('%s runs its parser on %s and answers with plain data', (job, page, parser) => {
    const html = capturedPage(page);
    const reply = runParseJob({ id: 7, job, html });
    expect(reply).toEqual({ id: 7, ok: true, value: parser(html) });
    // What crosses to the main thread must survive a structured clone unchanged.
    expect(structuredClone(reply)).toEqual(reply);
  });

  it('answers a parser that throws with its message', () => {
    const reply = runParseJob({ id: 3, job: 'issueImages', html: undefined as unknown as string });
    expect(reply.ok).toBe(false);
    expect(reply).toMatchObject({ id: 3, error: expect.stringMatching(/./) });
  });

  it.each(['toString', '__proto__', 'nothing'])('refuses the unknown job %j', (job) => {
    expect(runParseJob({ id: 1, job: job as ParseJobName, html: '' })).toEqual({
      id: 1,
      ok: false,
      error: `unknown parse job: ${job}`,
    });
  });
});
