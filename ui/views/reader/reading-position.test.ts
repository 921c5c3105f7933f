import { describe, expect, it } from 'vitest';
import { lineFor, positionAt } from './reading-position';

const blocks = [
  { top: 0, height: 1000 },
  { top: 1040, height: 1500 },
  { top: 2580, height: 40 },
  { top: 2660, height: 1000 },
];

describe('positionAt', () => {
  it.each([
    ['the first page at its top', 0, { page: 0, within: 0 }],
    ['a quarter into a tall page', 1040 + 375, { page: 1, within: 0.25 }],
    ['the gap under a page still counts as that page, at its end', 1020, { page: 0, within: 1 }],
    ['a short failed page', 2590, { page: 2, within: 0.25 }],
    ['past the last page', 9000, { page: 3, within: 1 }],
    ['above the first page', -50, { page: 0, within: 0 }],
  ])('%s', (_, line, position) => {
    expect(positionAt(line, blocks)).toEqual(position);
  });

  it('finds nothing in an empty column', () => {
    expect(positionAt(100, [])).toBeNull();
  });
});

describe('lineFor', () => {
  it('comes back to the same place in the page, whatever its new size', () => {
    const position = positionAt(1040 + 375, blocks)!;
    expect(lineFor(position, { top: 3000, height: 2000 })).toBe(3500);
  });
});
