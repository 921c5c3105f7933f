import type { AccentColour, ThemeId } from './types';

/** The seven accent colours; an accent is stored as its index. */
export const accentPalette: readonly AccentColour[] = Object.freeze([
  { name: 'Red', hex: '#E03030' },
  { name: 'Orange', hex: '#E07020' },
  { name: 'Yellow', hex: '#D4B810' },
  { name: 'Green', hex: '#33CC66' },
  { name: 'Blue', hex: '#3380FF' },
  { name: 'Purple', hex: '#B34DFF' },
  { name: 'Pink', hex: '#FF4D99' },
].map((colour) => Object.freeze(colour)));

/** The three themes in the order the Settings page offers them, with their shown names. */
export const themeChoices: readonly { id: ThemeId; label: string }[] = Object.freeze([
  Object.freeze({ id: 'default' as const, label: 'Soft dark' }),
  Object.freeze({ id: 'pureBlack' as const, label: 'Pure black' }),
  Object.freeze({ id: 'pureWhite' as const, label: 'Pure white' }),
]);

const fallbackAccentHex = '#3380FF';

/** The accent colour at `index`; past the last entry the last one, and blue for no entry at all. */
export function accentHex(index: number): string {
  const limited = Math.min(index, accentPalette.length - 1);
  return accentPalette[limited]?.hex ?? fallbackAccentHex;
}

/** The value of the shell's theme attribute, which selects the theme's colour set. */
export function themeAttributeValue(id: unknown): 'default' | 'pure-black' | 'pure-white' {
  if (id === 'pureBlack') return 'pure-black';
  if (id === 'pureWhite') return 'pure-white';
  return 'default';
}
