// Series pages: heading, body text, genre line, cover and issue list.
import { catalogueBaseUrl } from '../config';
import {
  attributeValue,
  elementText,
  parseHtml,
  queryAll,
  queryFirst,
  type HtmlDocument,
} from './html';
import { trimText } from './text';
import type { IssueLink, SeriesDetail } from './types';
import { absoluteImageUrl } from './url';

export type SeriesFields = Omit<SeriesDetail, 'comics'>;

const genresLabel = 'Genres:';

function seriesGenres(document: HtmlDocument): string {
  for (const paragraph of queryAll(document, 'p')) {
    // Only the opening characters decide, so long paragraphs are not read whole.
    if (!elementText(paragraph, genresLabel.length).startsWith(genresLabel)) continue;
    const strong = queryFirst(paragraph, 'strong');
    const fromStrong = strong ? trimText(elementText(strong)) : '';
    return fromStrong !== '' ? fromStrong : trimText(elementText(paragraph).slice(genresLabel.length));
  }
  return '';
}

function seriesFields(document: HtmlDocument): SeriesFields {
  const heading = queryFirst(document, 'h1.entry-title');
  const title = heading ? trimText(elementText(heading)) : '';

  const body = queryFirst(document, 'div.entry-content');
  const paragraphs = body ? queryAll(body, 'p').map((p) => trimText(elementText(p))) : [];
  const description = paragraphs.filter((text) => text !== '').join(' ');

  // The theme puts the site logo first and the series cover second.
  const second = queryAll(document, 'img')[1];
  const coverSrc = second ? attributeValue(second, 'src') : undefined;
  const coverImage = coverSrc === undefined ? '' : absoluteImageUrl(coverSrc);

  return { title, description, genres: seriesGenres(document), coverImage };
}

function issueLinks(document: HtmlDocument): IssueLink[] {
  // The site nests one issue list directly inside another; selecting the links beneath any list
  // yields each link element once, in page order, however deeply the lists nest.
  const comics: IssueLink[] = [];
  for (const anchor of queryAll(document, 'ul.list-story a')) {
    const href = attributeValue(anchor, 'href');
    if (href === undefined) continue;
    const title = trimText(elementText(anchor));
    if (title === '') continue;
    let link = href.startsWith(catalogueBaseUrl) ? href.slice(catalogueBaseUrl.length) : href;
    let end = link.length;
    while (end > 0 && link.charCodeAt(end - 1) === 0x2f) end--;
    link = link.slice(0, end);
    // A link to the front page itself names no issue.
    if (link === '') continue;
    comics.push({ link, title });
  }
  return comics;
}

/** Title, description, genres and cover of a series page. */
export function parseSeriesPage(html: string): SeriesFields {
  return seriesFields(parseHtml(html));
}

/** The issues a series page lists, in page order. */
export function parseIssueLinks(html: string): IssueLink[] {
  return issueLinks(parseHtml(html));
}

/** A whole series page from one parse: its fields and its issue list. */
export function parseSeriesDetail(html: string): SeriesDetail {
  const document = parseHtml(html);
  return { ...seriesFields(document), comics: issueLinks(document) };
}
