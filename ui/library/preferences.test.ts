import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  clampAccentIndex,
  loadPreferences,
  parsePreferencesDocument,
  readLocalAccentIndex,
  readLocalThemeId,
  savePreferences,
  validThemeId,
} from './preferences';
import { installFakes } from './testing-fakes';

afterEach(() => {
  vi.unstubAllGlobals();
});

const document = (accentIndex: number, theme: string) =>
  `{\n  "accentIndex": ${accentIndex},\n  "theme": "${theme}"\n}`;

describe('clampAccentIndex', () => {
  it.each([
    [3.7, 3],
    [9, 6],
    [12, 6],
    [6, 6],
    [0, 0],
    [-2, 0],
    [-0.5, 0],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
    [Number.NEGATIVE_INFINITY, 0],
    ['3', 0],
    [null, 0],
    [undefined, 0],
    [true, 0],
  ])('%s gives %s', (value, index) => {
    expect(clampAccentIndex(value)).toBe(index);
  });

  it('gives positive zero for small negatives', () => {
    expect(Object.is(clampAccentIndex(-0.5), 0)).toBe(true);
    expect(Object.is(clampAccentIndex(-0), 0)).toBe(true);
  });
});

describe('validThemeId', () => {
  it.each(['default', 'pureBlack', 'pureWhite'])('accepts %s', (id) => {
    expect(validThemeId(id)).toBe(id);
  });

  it.each(['PureBlack', 'pureblack', 'pure-black', ' default', '', null, 3, {}])('rejects %j', (value) => {
    expect(validThemeId(value)).toBeUndefined();
  });
});

describe('local keys', () => {
  it.each([
    [null, 0],
    ['', 0],
    ['4', 4],
    ['4.9', 4],
    ['2.9', 2],
    ['12', 6],
    ['-3', 0],
    ['-1', 0],
    ['  +5px', 5],
    ['abc', 0],
    ['x4', 0],
    ['99999', 6],
  ])('accentIndex stored as %j reads as %s', (stored, index) => {
    const { storage } = installFakes(false);
    if (stored !== null) storage.values.set('accentIndex', stored);
    expect(readLocalAccentIndex()).toBe(index);
  });

  it.each([
    [null, 'default'],
    ['pureWhite', 'pureWhite'],
    ['pureBlack', 'pureBlack'],
    ['PUREWHITE', 'default'],
    ['"pureWhite"', 'default'],
  ])('themeId stored as %j reads as %s', (stored, theme) => {
    const { storage } = installFakes(false);
    if (stored !== null) storage.values.set('themeId', stored);
    expect(readLocalThemeId()).toBe(theme);
  });

  it('reads the defaults when the storage refuses to be read or does not exist', () => {
    const { storage } = installFakes(false);
    storage.values.set('accentIndex', '5');
    storage.values.set('themeId', 'pureBlack');
    storage.refuseReads = true;
    expect([readLocalAccentIndex(), readLocalThemeId()]).toEqual([0, 'default']);
    vi.stubGlobal('localStorage', undefined);
    expect([readLocalAccentIndex(), readLocalThemeId()]).toEqual([0, 'default']);
  });
});

describe('parsePreferencesDocument', () => {
  it.each([
    ['{"accentIndex":3.7,"theme":"pureBlack"}', { accentIndex: 3, theme: 'pureBlack' }],
    ['{"theme":"pureWhite","accentIndex":12,"extra":[1]}', { accentIndex: 6, theme: 'pureWhite' }],
    ['{"accentIndex":-0.5}', { accentIndex: 0 }],
    ['{"accentIndex":"3","theme":"pureWhite"}', { theme: 'pureWhite' }],
    ['{"accentIndex":2,"theme":"PureWhite"}', { accentIndex: 2 }],
    ['{"accentIndex":true,"theme":null}', {}],
    ['{"__proto__":{"accentIndex":4,"theme":"pureBlack"}}', {}],
    ['{}', {}],
    ['[3,"pureBlack"]', {}],
    ['5', {}],
    ['"{}"', {}],
    ['null', {}],
    ['true', {}],
    ['', {}],
    ['{"accentIndex":3', {}],
    ['not json', {}],
  ])('%j gives %j', (text, result) => {
    expect(parsePreferencesDocument(text)).toEqual(result);
  });

  it('survives huge garbage and deep nesting', () => {
    expect(parsePreferencesDocument('{'.repeat(1 << 20))).toEqual({});
    expect(parsePreferencesDocument('['.repeat(100_000) + ']'.repeat(100_000))).toEqual({});
    const deep = `{"accentIndex":1,"x":${'['.repeat(50_000)}${']'.repeat(50_000)}}`;
    expect(parsePreferencesDocument(deep)).toEqual({ accentIndex: 1 });
  });
});

describe('loadPreferences', () => {
  it('outside the host uses the local keys alone', async () => {
    const { storage } = installFakes(false);
    storage.values.set('accentIndex', '3');
    storage.values.set('themeId', 'pureWhite');
    await expect(loadPreferences()).resolves.toEqual({ accentIndex: 3, theme: 'pureWhite' });
  });

  it('with nothing stored anywhere gives red and the soft dark theme', async () => {
    installFakes(true);
    await expect(loadPreferences()).resolves.toEqual({ accentIndex: 0, theme: 'default' });
  });

  // Local pair throughout: accent 2, theme pureBlack.
  it.each([
    ['both fields from the document', document(5, 'pureWhite'), { accentIndex: 5, theme: 'pureWhite' }],
    ['accent as a JSON text', '{"accentIndex":"5","theme":"pureWhite"}', { accentIndex: 2, theme: 'pureWhite' }],
    ['theme in other letter case', '{"accentIndex":1,"theme":"Default"}', { accentIndex: 1, theme: 'pureBlack' }],
    ['accent only', '{"accentIndex":0}', { accentIndex: 0, theme: 'pureBlack' }],
    ['an array', '[5,"pureWhite"]', { accentIndex: 2, theme: 'pureBlack' }],
    ['not JSON', 'accentIndex=5', { accentIndex: 2, theme: 'pureBlack' }],
    ['an empty text', '', { accentIndex: 2, theme: 'pureBlack' }],
  ])('document with %s wins field by field', async (_name, text, expected) => {
    const { storage, host } = installFakes(true);
    storage.values.set('accentIndex', '2');
    storage.values.set('themeId', 'pureBlack');
    host.files.set('preferences.json', text);
    await expect(loadPreferences()).resolves.toEqual(expected);
    expect(host.commands()).toEqual(['load_app_preferences']);
  });

  it.each([
    ['the load fails', (h: ReturnType<typeof installFakes>['host']) => h.failing.add('load_app_preferences')],
    ['the reply is not text', (h: ReturnType<typeof installFakes>['host']) => (h.loadReply = { accentIndex: 5 })],
  ])('falls back to the local pair when %s', async (_name, breakHost) => {
    const { storage, host } = installFakes(true);
    storage.values.set('accentIndex', '4');
    storage.values.set('themeId', 'pureWhite');
    host.files.set('preferences.json', document(1, 'pureBlack'));
    breakHost(host);
    await expect(loadPreferences()).resolves.toEqual({ accentIndex: 4, theme: 'pureWhite' });
  });
});

describe('savePreferences', () => {
  it('writes the local keys and then the whole document inside the host', async () => {
    const { storage, host } = installFakes(true);
    await savePreferences({ accentIndex: 3, theme: 'pureBlack' });
    expect(Object.fromEntries(storage.values)).toEqual({ accentIndex: '3', themeId: 'pureBlack' });
    expect(host.files.get('preferences.json')).toBe('{\n  "accentIndex": 3,\n  "theme": "pureBlack"\n}');
  });

  it('normalises the pair before writing it', async () => {
    const { storage, host } = installFakes(true);
    await savePreferences({ accentIndex: 9.5, theme: 'dark' as never });
    expect(Object.fromEntries(storage.values)).toEqual({ accentIndex: '6', themeId: 'default' });
    expect(host.files.get('preferences.json')).toBe(document(6, 'default'));
    await savePreferences({ accentIndex: -0.5, theme: 'pureWhite' });
    expect(storage.values.get('accentIndex')).toBe('0');
    expect(host.files.get('preferences.json')).toBe(document(0, 'pureWhite'));
  });

  it('outside the host writes only the local keys', async () => {
    const { storage } = installFakes(false);
    await savePreferences({ accentIndex: 5, theme: 'pureWhite' });
    expect(Object.fromEntries(storage.values)).toEqual({ accentIndex: '5', themeId: 'pureWhite' });
  });

  it('stops before the document when a local write is refused, without rejecting', async () => {
    const { storage, host } = installFakes(true);
    host.files.set('preferences.json', document(1, 'default'));
    storage.refuseWrites = true;
    await expect(savePreferences({ accentIndex: 4, theme: 'pureBlack' })).resolves.toBeUndefined();
    expect(host.calls).toEqual([]);
    expect(host.files.get('preferences.json')).toBe(document(1, 'default'));
  });

  it('ignores a failed host save once the local keys hold the pair', async () => {
    const { storage, host } = installFakes(true);
    host.failing.add('save_app_preferences');
    await expect(savePreferences({ accentIndex: 2, theme: 'pureWhite' })).resolves.toBeUndefined();
    expect(Object.fromEntries(storage.values)).toEqual({ accentIndex: '2', themeId: 'pureWhite' });
    expect(host.commands()).toEqual(['save_app_preferences']);
  });
});

describe('write-back right after start', () => {
  it('creates the document from the local pair when none exists yet', async () => {
    const { host } = installFakes(true);
    await savePreferences(await loadPreferences());
    expect(host.files.get('preferences.json')).toBe(document(0, 'default'));
  });

  it('copies the document-wins result into the local keys', async () => {
    const { storage, host } = installFakes(true);
    storage.values.set('accentIndex', '6');
    storage.values.set('themeId', 'pureWhite');
    host.files.set('preferences.json', '{"accentIndex":1,"theme":"Pure black"}');
    await savePreferences(await loadPreferences());
    expect(Object.fromEntries(storage.values)).toEqual({ accentIndex: '1', themeId: 'pureWhite' });
    expect(host.files.get('preferences.json')).toBe(document(1, 'pureWhite'));
  });
});
