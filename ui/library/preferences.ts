import { invoke, isInsideHost } from '../host/bridge';
import { indentedJson, isJsonObject, member, parseJson } from './json-format';
import { readLocal, writeLocal } from './local-storage';
import { accentPalette } from './palette';
import type { AppPreferences, ThemeId } from './types';

const accentKey = 'accentIndex';
const themeKey = 'themeId';
const themeIds: readonly ThemeId[] = ['default', 'pureBlack', 'pureWhite'];

/** Any value as a palette index: finite numbers floored and limited to the palette, all else 0. */
export function clampAccentIndex(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 0;
  // Math.max turns a floored -0 into +0, so the index always prints as plain digits.
  return Math.min(accentPalette.length - 1, Math.max(0, Math.floor(value)));
}

/** The theme id `value` is exactly equal to (case matters), or undefined. */
export function validThemeId(value: unknown): ThemeId | undefined {
  return themeIds.find((id) => id === value);
}

/** The locally stored accent index, always a valid index (0 when nothing usable is stored). */
export function readLocalAccentIndex(): number {
  const stored = readLocal(accentKey) || '0';
  // Leading digits count and whatever follows is ignored, so "4.9" is 4 and "12px" is 12.
  return clampAccentIndex(Number.parseInt(stored, 10));
}

/** The locally stored theme, `default` when nothing valid is stored. */
export function readLocalThemeId(): ThemeId {
  return validThemeId(readLocal(themeKey)) ?? 'default';
}

/** The usable fields of a preferences document; a field is absent when its stored value is not. */
export function parsePreferencesDocument(text: string): Partial<AppPreferences> {
  const document = parseJson(text);
  if (!isJsonObject(document)) return {};
  const result: Partial<AppPreferences> = {};
  const accent = member(document, 'accentIndex');
  if (typeof accent === 'number') result.accentIndex = clampAccentIndex(accent);
  const theme = validThemeId(member(document, 'theme'));
  if (theme) result.theme = theme;
  return result;
}

/**
 * The current preferences. Inside the host the document wins field by field over the local keys;
 * any failure falls back to the local pair, so this never rejects.
 */
export async function loadPreferences(): Promise<AppPreferences> {
  const local: AppPreferences = { accentIndex: readLocalAccentIndex(), theme: readLocalThemeId() };
  if (!isInsideHost()) return local;
  let text: unknown;
  try {
    text = await invoke('load_app_preferences');
  } catch {
    return local;
  }
  if (typeof text !== 'string') return local;
  const stored = parsePreferencesDocument(text === '' ? '{}' : text);
  return {
    accentIndex: stored.accentIndex ?? local.accentIndex,
    theme: stored.theme ?? local.theme,
  };
}

/**
 * Stores the pair locally and then, inside the host, as the preferences document. Never rejects:
 * a refused local write stops before the document is written, and a failed host save is ignored.
 */
export async function savePreferences(prefs: AppPreferences): Promise<void> {
  const normalised: AppPreferences = {
    accentIndex: clampAccentIndex(prefs.accentIndex),
    theme: validThemeId(prefs.theme) ?? 'default',
  };
  try {
    writeLocal(accentKey, String(normalised.accentIndex));
    writeLocal(themeKey, normalised.theme);
  } catch {
    return;
  }
  if (!isInsideHost()) return;
  try {
    await invoke('save_app_preferences', { json: preferencesDocument(normalised) });
  } catch {
    // The local keys already hold the pair; the host document catches up at the next save.
  }
}

function preferencesDocument(prefs: AppPreferences): string {
  return indentedJson({ accentIndex: prefs.accentIndex, theme: prefs.theme });
}
