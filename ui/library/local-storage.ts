// The one place that touches the web view's local key-value storage.

/**
 * The text stored under `key`, or null when there is none. A storage that refuses to be read
 * (disabled for the origin, or throwing on access) reads as empty: every store falls back to its
 * defaults or to an empty list rather than failing.
 */
export function readLocal(key: string): string | null {
  try {
    const value = globalThis.localStorage?.getItem(key);
    return typeof value === 'string' ? value : null;
  } catch {
    return null;
  }
}

/**
 * Replaces the text stored under `key`. A full or refused storage throws to the caller, which
 * decides whether the failure matters (it always stops the matching host document write).
 */
export function writeLocal(key: string, value: string): void {
  const storage = globalThis.localStorage;
  if (!storage) throw new Error('local storage is not available');
  storage.setItem(key, value);
}
