// The two listing pages: the front page's latest series and the search results.
import { isTag } from 'domhandler';
import { catalogueBaseUrl } from '../config';
import { attributeValue, elementText, parseHtml, queryAll, queryFirst, type HtmlElement } from './html';
import { collapseText, lowerCase, skipWhitespace, trimText } from './text';
import type { CatalogueRow, SearchHit } from './types';
import { absoluteImageUrl, isSeriesSlug, slugFromUrl } from './url';

/**
 * The line without its label: leading whitespace is passed over before the label ("publisher:",
 * "genres:") is looked for in any letter case, because the site puts a line break before every label.
 * The label, its colon and the whitespace after it go; the rest is collapsed and trimmed.
 */
export function stripLabel(text: string, pattern: string): string {
  const start = skipWhitespace(text);
  const candidate = text.slice(start, start + pattern.length);
  const rest = lowerCase(candidate) === lowerCase(pattern) ? text.slice(start + pattern.length) : text;
  return trimText(collapseText(rest));
}

function trimmedText(element: HtmlElement | null): string {
  return element ? trimText(elementText(element)) : '';
}

function parseCatalogueItem(item: HtmlElement, taken: Set<string>): CatalogueRow | null {
  const titleLink = queryFirst(item, 'a.cat-title');
  let link = titleLink ? attributeValue(titleLink, 'href') : undefined;
  if (link === undefined) {
    const bookLink = queryFirst(item, 'a.book-link');
    link = bookLink ? attributeValue(bookLink, 'href') : undefined;
  }
  if (link === undefined) return null;

  const seriesSlug = slugFromUrl(link);
  if (!isSeriesSlug(seriesSlug) || taken.has(seriesSlug)) return null;

  const cover = queryFirst(item, 'img.book-cover');
  let title = trimmedText(titleLink);
  if (title === '' && cover) title = trimText(cover.attribs['alt'] ?? '');
  if (title === '') return null;

  const coverImageUrl = trimText(absoluteImageUrl(cover?.attribs['src'] ?? ''));
  if (!lowerCase(coverImageUrl).startsWith('http')) return null;

  taken.add(seriesSlug);
  const row: CatalogueRow = { title, seriesSlug, coverImageUrl };
  const publisher = queryFirst(item, '.cat-publisher');
  if (publisher) row.publisher = stripLabel(elementText(publisher), 'publisher:');
  const genres = queryFirst(item, '.cat-genres');
  if (genres) row.genres = stripLabel(elementText(genres), 'genres:');
  const issueCount = trimmedText(queryFirst(item, '.cat-total-issues .issue-count'));
  if (issueCount !== '') row.issueCountLabel = issueCount;
  const latest = trimmedText(queryFirst(item, 'a.latest-chapter'));
  if (latest !== '') row.latestIssueLabel = latest;
  return row;
}

/** The usable rows of the front page's series list, in page order, one per series. */
export function parseLatestCatalogue(html: string): CatalogueRow[] {
  const list = queryFirst(parseHtml(html), 'ul.list-story.categories');
  if (!list) return [];
  const rows: CatalogueRow[] = [];
  const taken = new Set<string>();
  for (const item of list.children) {
    if (!isTag(item) || item.name !== 'li') continue;
    const row = parseCatalogueItem(item, taken);
    if (row) rows.push(row);
  }
  return rows;
}

function searchHitTitle(link: HtmlElement): string {
  const text = trimmedText(link);
  if (text !== '') return text;
  const title = trimText(link.attribs['title'] ?? '');
  if (title !== '') return title;
  const image = queryFirst(link, 'img');
  return image ? trimText(image.attribs['alt'] ?? '') : '';
}

/** The links of the search results that lead into the site, one per page, in page order. */
export function parseSearchResults(html: string): SearchHit[] {
  const document = parseHtml(html);
  const listSelector = queryFirst(document, 'ul.list-story.categories')
    ? 'ul.list-story.categories'
    : 'ul.list-story';
  // Visiting every list and every item at any depth would reach a link once per enclosing list or
  // item; the first visit of each link comes in document order and the later ones cannot change the
  // outcome, so each link is taken once, in document order.
  const hits: SearchHit[] = [];
  const taken = new Set<string>();
  for (const link of queryAll(document, `${listSelector} li a`)) {
    const href = attributeValue(link, 'href');
    if (href === undefined || !href.startsWith(catalogueBaseUrl)) continue;
    const title = searchHitTitle(link);
    if (title === '') continue;
    const slug = slugFromUrl(href);
    if (slug === '' || taken.has(slug)) continue;
    taken.add(slug);
    hits.push({ link: slug, title });
  }
  return hits;
}
