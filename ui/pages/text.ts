/**
 * The first `count` characters of a text. Counted by code point so a character outside the
 * basic plane is never cut in half.
 */
export function firstCharacters(text: string, count: number): string {
  return Array.from(text).slice(0, count).join('');
}
