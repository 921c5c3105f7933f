// Text rules shared by every page parser: one whitespace set, trim, collapse, lower-case and length.

// Tab, LF, VT, FF, CR, space, no-break space, U+1680, U+2000–U+200A, line and paragraph separators,
// U+202F, U+205F, U+3000 and the byte-order mark. Kept explicit rather than trusting `\s`, so the set
// cannot drift with an engine's Unicode tables.
const whitespaceClass =
  '\\t\\n\\v\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff';
const whitespaceRun = new RegExp(`[${whitespaceClass}]+`, 'g');

/** True when the UTF-16 code unit is in the whitespace set. */
export function isWhitespaceCode(code: number): boolean {
  if (code <= 0x20) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  if (code < 0xa0) return false;
  return (
    code === 0xa0 ||
    code === 0x1680 ||
    (code >= 0x2000 && code <= 0x200a) ||
    code === 0x2028 ||
    code === 0x2029 ||
    code === 0x202f ||
    code === 0x205f ||
    code === 0x3000 ||
    code === 0xfeff
  );
}

/** Index of the first code unit that is not whitespace (the length when there is none). */
export function skipWhitespace(text: string, from = 0): number {
  let i = from;
  while (i < text.length && isWhitespaceCode(text.charCodeAt(i))) i++;
  return i;
}

// Scans by hand: an anchored `[\s]+$` regex is quadratic on long inner whitespace runs.
export function trimText(text: string): string {
  const start = skipWhitespace(text);
  let end = text.length;
  while (end > start && isWhitespaceCode(text.charCodeAt(end - 1))) end--;
  return start === 0 && end === text.length ? text : text.slice(start, end);
}

/** Every run of whitespace becomes `replacement`. */
export function replaceWhitespaceRuns(text: string, replacement: string): string {
  return text.replace(whitespaceRun, replacement);
}

/** Every run of whitespace becomes one space. */
export function collapseText(text: string): string {
  return replaceWhitespaceRuns(text, ' ');
}

/** Collapse, then trim. */
export function normaliseText(text: string): string {
  return trimText(collapseText(text));
}

/** The Unicode lower-case mapping, independent of the user's locale. */
export function lowerCase(text: string): string {
  return text.toLowerCase();
}

/** Length in UTF-16 code units. */
export function textLength(text: string): number {
  return text.length;
}
