// Site addressing: a page's URL is the catalogue's base URL immediately followed by its slug.
import { catalogueBaseUrl } from '../config';
import { replaceWhitespaceRuns, trimText } from './text';

// String.prototype.trim removes exactly the site client's whitespace set (the Unicode space
// separators, tab, line feed, vertical tab, form feed, carriage return, U+2028, U+2029 and the
// byte-order mark), so it is used throughout instead of a regular expression.

/** Slugs of series pages begin with this, compared as written; every other slug names an issue. */
export const seriesSlugPrefix = 'category/';

export function isSeriesSlug(slug: string): boolean {
  return slug.startsWith(seriesSlugPrefix);
}

/** A page's URL: the base URL immediately followed by the slug, nothing inserted or encoded. */
export function pageUrl(slug: string): string {
  return catalogueBaseUrl + slug;
}

/** An image URL as found in a page, made absolute where it is protocol-relative. */
export function absoluteImageUrl(raw: string): string {
  const value = raw.trim();
  return value.startsWith('//') ? `https:${value}` : value;
}

/**
 * The slug of a link found in a page. A link on the catalogue keeps everything after the base URL
 * as it stands (a closing slash included); anything else only loses its outer slashes, so a link
 * to another host keeps its scheme and host and is then refused by the parsers.
 */
export function slugFromUrl(url: string): string {
  const value = url.trim();
  if (value === '') return '';
  if (value.startsWith(catalogueBaseUrl)) return value.slice(catalogueBaseUrl.length);
  let start = 0;
  let end = value.length;
  while (start < end && value[start] === '/') start++;
  while (end > start && value[end - 1] === '/') end--;
  return value.slice(start, end);
}

// A lone surrogate has no UTF-8 form (encodeURIComponent would throw on it); it is searched for as
// U+FFFD, as any text encoder writes it.
function wellFormed(text: string): string {
  let out = '';
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code >= 0xd800 && code <= 0xdbff) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        out += text[i]! + text[i + 1]!;
        i++;
        continue;
      }
      out += '\ufffd';
    } else if (code >= 0xdc00 && code <= 0xdfff) {
      out += '\ufffd';
    } else {
      out += text[i]!;
    }
  }
  return out;
}

/** The search page's URL for a query typed by the user. */
export function searchUrl(query: string): string {
  const story = replaceWhitespaceRuns(trimText(query), '-');
  return pageUrl(`?story=${encodeURIComponent(wellFormed(story))}&s=&type=comic`);
}
