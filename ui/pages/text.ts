/**
 * The first `count` characters of a text. Counted by code point so a character outside the
 * basic plane is never cut in half.
 */
export function firstCharacters(text: string, count: number): string {
  return Array.from(text).slice(0, count).join('');
}

/** Links of series pages begin with this; every other link names an issue. */
export function isSeriesLink(link: string): boolean {
  return link.startsWith('category/');
}
