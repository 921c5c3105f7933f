// The genre line of the site's listings and series pages, cut into tags.
import { trimText } from './text';

/** The tags of a comma-separated genre line, in order, blanks dropped, repeats kept. */
export function splitGenres(text: string): string[] {
  return text
    .split(',')
    .map(trimText)
    .filter((tag) => tag !== '');
}
