import { describe, expect, it } from 'vitest';
import { accentHex, accentPalette, themeAttributeValue } from './palette';

describe('accent palette', () => {
  it('holds the seven colours in index order', () => {
    expect(accentPalette.map((c) => `${c.name} ${c.hex}`)).toEqual([
      'Red #E03030',
      'Orange #E07020',
      'Yellow #D4B810',
      'Green #33CC66',
      'Blue #3380FF',
      'Purple #B34DFF',
      'Pink #FF4D99',
    ]);
  });

  it.each([
    [0, '#E03030'],
    [3, '#33CC66'],
    [6, '#FF4D99'],
    [7, '#FF4D99'],
    [1000, '#FF4D99'],
    [-1, '#3380FF'],
    [Number.NaN, '#3380FF'],
    [2.5, '#3380FF'],
  ])('accentHex(%s) is %s', (index, hex) => {
    expect(accentHex(index)).toBe(hex);
  });
});

describe('themeAttributeValue', () => {
  it.each([
    ['default', 'default'],
    ['pureBlack', 'pure-black'],
    ['pureWhite', 'pure-white'],
    ['PureBlack', 'default'],
    ['pure-black', 'default'],
    [undefined, 'default'],
  ])('%s gives %s', (id, value) => {
    expect(themeAttributeValue(id)).toBe(value);
  });
});
