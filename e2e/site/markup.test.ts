// The generated pages must read the way the real site's pages do: run the app's own parsers over
// them, rendered on the catalogue's base URL as the unit tests see it.
import { describe, expect, it } from 'vitest';
import { catalogueBaseUrl } from '../../ui/config';
import { findCoverImage } from '../../ui/site/cover';
import { findParentSeries, parseIssueImages } from '../../ui/site/issue';
import { parseLatestCatalogue, parseSearchResults } from '../../ui/site/listing';
import { parseIssueLinks, parseSeriesPage } from '../../ui/site/series';
import { HOSTILE_TITLE, catalogue, findSeries } from './catalogue.mjs';
import { frontPage, issuePage, searchPage, seriesPage } from './markup.mjs';

const base = catalogueBaseUrl;
const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

describe('generated pages read by the app parsers', () => {
  it('front page: one row per series, in order, with every field', () => {
    const rows = parseLatestCatalogue(frontPage(base));
    expect(rows).toHaveLength(20);
    rows.forEach((row, i) => {
      const series = catalogue[i]!;
      const latest = series.issues.at(-1)!;
      expect(row).toEqual({
        title: series.title,
        seriesSlug: `category/${series.slug}/`,
        coverImageUrl: `${base}images/cover/${series.slug}.svg`,
        // Whether the label survives the line break before it is the parser's business.
        publisher: expect.stringMatching(new RegExp(`(^|: )${escapeRegExp(series.publisher)}$`)),
        genres: expect.stringMatching(new RegExp(`(^|: )${escapeRegExp(series.genres)}$`)),
        issueCountLabel: `${series.issues.length} Issues`,
        latestIssueLabel: latest.title,
      });
    });
    expect(rows.map((r) => r.title)).toContain(HOSTILE_TITLE);
  });

  it('series page: genres, cover and every issue, newest first', () => {
    const series = findSeries('hidden-harbor-1998')!;
    const html = seriesPage(base, series.slug)!;
    expect(parseSeriesPage(html)).toEqual({
      title: '',
      description: '',
      genres: series.genres,
      coverImage: `${base}images/cover/${series.slug}.svg`,
    });
    expect(parseIssueLinks(html)).toEqual(
      series.issues
        .slice()
        .reverse()
        .map((issue) => ({ link: issue.slug, title: issue.title })),
    );
    expect(findCoverImage(html)).toBe(`${base}images/cover/${series.slug}.svg`);
    expect(parseIssueLinks(seriesPage(base, 'long-archive')!)).toHaveLength(1000);
  });

  it.each([
    ['forty-winks-001', 40],
    ['blank-slate-001', 0],
    ['long-archive-1000', 3],
  ])('issue page %s: %i page images and the series it belongs to', (slug, pages) => {
    const html = issuePage(base, slug)!;
    const images = parseIssueImages(html);
    expect(images).toEqual(Array.from({ length: pages }, (_, i) => `${base}images/page/${slug}/${i + 1}.svg`));
    const seriesSlug = slug.replace(/-\d+$/, '');
    expect(findParentSeries(html)).toEqual({ slug: `category/${seriesSlug}/`, title: findSeries(seriesSlug)!.title });
  });

  it('search results: matching series first, then matching issues', () => {
    const hits = parseSearchResults(searchPage(base, 'forty-winks'));
    expect(hits.map((h) => h.link)).toEqual([
      'category/forty-winks/',
      'forty-winks-003/',
      'forty-winks-001/',
      'forty-winks-002/',
    ]);
    expect(hits[0]!.title).toBe('Forty Winks');
    expect(parseSearchResults(searchPage(base, 'nothing-like-this'))).toEqual([]);
  });

  it('hostile series: markup stays text, javascript: URLs reach the parsers as plain values', () => {
    const series = parseSeriesPage(seriesPage(base, 'hostile-tales')!);
    expect(series.coverImage).toBe("javascript:alert('xss')");
    expect(series.genres).toBe("Horror, <script>alert('xss')</script>");
    const links = parseIssueLinks(seriesPage(base, 'hostile-tales')!);
    expect(links[0]).toEqual({ link: "javascript:alert('xss')", title: "<img src=x onerror=alert('xss')> Bonus issue" });
    const images = parseIssueImages(issuePage(base, 'hostile-tales-001')!);
    expect(images[0]).toBe("javascript:alert('xss')");
    expect(images.at(-1)).toBe('x');
  });
});
