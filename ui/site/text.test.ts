import { describe, expect, it } from 'vitest';
import { collapseText, normaliseText, skipWhitespace, trimText } from './text';

const whitespace = [
  0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x20, 0xa0, 0x1680, 0x2000, 0x2005, 0x200a, 0x2028, 0x2029, 0x202f,
  0x205f, 0x3000, 0xfeff,
];
// Look-alikes that must stay text: next line, zero-width space and joiner, Mongolian vowel separator.
const notWhitespace = [0x85, 0x200b, 0x200d, 0x180e, 0x1f, 0x21, 0x41];

describe('the whitespace set', () => {
  it.each(whitespace)('U+%s counts as whitespace', (code) => {
    const ch = String.fromCharCode(code);
    expect(trimText(`${ch}a${ch}b${ch}`)).toBe(`a${ch}b`);
    expect(skipWhitespace(`${ch}${ch}a`)).toBe(2);
    expect(collapseText(`a${ch}${ch} b`)).toBe('a b');
  });

  it.each(notWhitespace)('U+%s is kept as text', (code) => {
    const ch = String.fromCharCode(code);
    expect(trimText(`${ch}a${ch}`)).toBe(`${ch}a${ch}`);
    expect(collapseText(`a${ch}b`)).toBe(`a${ch}b`);
  });
});

describe('trim and collapse', () => {
  it.each([
    ['', '', ''],
    [' \u00a0\ufeff', '', ''],
    ['  Star \n\t Press  ', 'Star \n\t Press', 'Star Press'],
    ['\u3000x\u2028y\u00a0', 'x\u2028y', 'x y'],
  ])('%j trims to %j and normalises to %j', (input, trimmed, normalised) => {
    expect(trimText(input)).toBe(trimmed);
    expect(normaliseText(input)).toBe(normalised);
  });

  it('skips leading whitespace from a given index', () => {
    expect(skipWhitespace('\n  Publisher:')).toBe(3);
    expect(skipWhitespace('ab  c', 2)).toBe(4);
    expect(skipWhitespace('   ')).toBe(3);
  });

  it('trims a long inner whitespace run in linear time', () => {
    const text = `a${' '.repeat(200_000)}b${' '.repeat(200_000)}`;
    expect(trimText(text)).toBe(text.slice(0, 200_002));
  });
});
