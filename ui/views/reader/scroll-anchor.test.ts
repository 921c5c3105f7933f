import { describe, expect, it } from 'vitest';
import { anchorShift } from './scroll-anchor';

describe('anchorShift', () => {
  it.each([
    // scrollTop, changes, shift
    ['a page above grows to its own height', 5000, [{ top: 1000, before: 1300, after: 29000 }], 27700],
    ['a failed page above gives up its reserved height', 5000, [{ top: 1000, before: 1300, after: 40 }], -1260],
    ['a page ending right at the top counts', 2300, [{ top: 1000, before: 1300, after: 2000 }], 700],
    ['the page being read is left alone', 1500, [{ top: 1000, before: 1300, after: 2000 }], 0],
    ['pages below are left alone', 0, [{ top: 1000, before: 1300, after: 2000 }], 0],
    [
      'several pages above add up',
      9000,
      [
        { top: 0, before: 1300, after: 1500 },
        { top: 1500, before: 1300, after: 1000 },
        { top: 8000, before: 1300, after: 5000 },
      ],
      -100,
    ],
    [
      'a page above read at its old place when the one before it grew in the same batch',
      2000,
      [
        { top: 0, before: 1000, after: 1500 },
        { top: 1500, before: 900, after: 1200 },
      ],
      800,
    ],
    [
      'changes given in any order',
      2000,
      [
        { top: 1500, before: 900, after: 1200 },
        { top: 0, before: 1000, after: 1500 },
      ],
      800,
    ],
    [
      'a page shrinking above brings the next one into the count only where it was wholly above',
      1500,
      [
        { top: 0, before: 1000, after: 400 },
        { top: 400, before: 900, after: 1200 },
      ],
      -600,
    ],
  ])('%s', (_, scrollTop, changes, shift) => {
    expect(anchorShift(scrollTop as number, changes as { top: number; before: number; after: number }[])).toBe(shift);
  });
});
