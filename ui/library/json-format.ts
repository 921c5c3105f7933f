// The two JSON forms the stores write. Member order is the order in which callers build their
// objects; characters outside ASCII stay as themselves, empty arrays and objects stay `[]`/`{}`.

/** Compact JSON, no whitespace between tokens: the local-storage form. */
export function compactJson(value: unknown): string {
  return JSON.stringify(value);
}

/** JSON indented by two spaces, no trailing newline: the host document form. */
export function indentedJson(value: unknown): string {
  return JSON.stringify(value, null, 2);
}

/** The parsed value of `text`, or undefined when it is not JSON. Never throws. */
export function parseJson(text: string): unknown {
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

/** True for a JSON object (not null, not an array). */
export function isJsonObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** An own member of a parsed JSON object; inherited names never count as stored members. */
export function member(object: Record<string, unknown>, name: string): unknown {
  return Object.hasOwn(object, name) ? object[name] : undefined;
}

/**
 * The text form of a stored member: text as it is, numbers and booleans in their plain text form.
 * A missing or null member, and an object or array in a hand-edited value, give undefined, so the
 * field counts as absent.
 */
export function storedText(value: unknown): string | undefined {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return undefined;
}

/** The trimmed text form of a stored member, or undefined when that is empty or absent. */
export function trimmedText(value: unknown): string | undefined {
  const text = storedText(value)?.trim();
  return text ? text : undefined;
}
