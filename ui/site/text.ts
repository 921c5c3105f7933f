// Text rules shared by every page parser: one whitespace set, trim, collapse and lower-case.
//
// The whitespace set is the language's own, as String.prototype.trim and `\s` share it: tab, LF,
// VT, FF, CR, space, no-break space, U+1680, U+2000–U+200A, the line and paragraph separators,
// U+202F, U+205F, U+3000 and the byte-order mark.
const whitespaceRun = /\s+/g;

/** Index of the first code unit at or after `from` that is not whitespace (the length when none). */
export function skipWhitespace(text: string, from = 0): number {
  return text.length - text.slice(from).trimStart().length;
}

export function trimText(text: string): string {
  return text.trim();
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
