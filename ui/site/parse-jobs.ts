// The page parsers the loaders run, by name, so that a parse can be asked for in a message to the
// parse worker. Only the worker (and the in-thread fallback) imports this module: it carries the
// HTML parser, which the first frame does not need.
import { findCoverImage } from './cover';
import { findParentSeries, parseIssueImages } from './issue';
import { parseLatestCatalogue, parseSearchResults } from './listing';
import type { ParseJobs, ParseReply, ParseRequest } from './parse-protocol';
import { parseSeriesDetail } from './series';

export const parseJobs: ParseJobs = {
  latestCatalogue: parseLatestCatalogue,
  searchResults: parseSearchResults,
  seriesDetail: parseSeriesDetail,
  issueImages: parseIssueImages,
  parentSeries: findParentSeries,
  coverImage: findCoverImage,
};

/** Runs one request; a parser that throws, or a job nobody knows, gives an error reply. */
export function runParseJob({ id, job, html }: ParseRequest): ParseReply {
  if (!Object.hasOwn(parseJobs, job)) return { id, ok: false, error: `unknown parse job: ${String(job)}` };
  try {
    return { id, ok: true, value: parseJobs[job](html) };
  } catch (reason) {
    return { id, ok: false, error: reason instanceof Error ? reason.message : String(reason) };
  }
}
