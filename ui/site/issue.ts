// Issue pages: the page images, and the series the issue most likely belongs to.
import { attributeValue, elementText, parseHtml, queryAll } from './html';
import { normaliseText } from './text';
import type { SeriesRef } from './types';
import { absoluteImageUrl, isSeriesSlug, seriesSlugPrefix, slugFromUrl } from './url';

/** The page images of an issue page, in page order. */
export function parseIssueImages(html: string): string[] {
  const sources: string[] = [];
  for (const image of queryAll(parseHtml(html), 'img')) {
    const src = attributeValue(image, 'src');
    if (src !== undefined) sources.push(src);
  }
  // The first image of every page is the site's logo.
  return sources.slice(1).map(absoluteImageUrl);
}

/**
 * The series link that best names the page's series. Deeper slugs and longer titles score higher
 * (ten points per slug part plus one per title code unit); on a tie the earlier link stays.
 */
export function findParentSeries(html: string): SeriesRef | null {
  let best: (SeriesRef & { score: number }) | null = null;
  for (const anchor of queryAll(parseHtml(html), 'a')) {
    const href = attributeValue(anchor, 'href');
    if (href === undefined || !href.includes(seriesSlugPrefix)) continue;
    const slug = slugFromUrl(href);
    if (!isSeriesSlug(slug)) continue;
    const title = normaliseText(elementText(anchor));
    if (title.length < 2) continue;
    const score = 10 * slug.split('/').length + title.length;
    if (best === null || score > best.score) best = { slug, title, score };
  }
  return best && { slug: best.slug, title: best.title };
}
