// Where in an issue the reader is: the page under the middle of the view and how far down that
// page the middle lies. Kept as page and fraction rather than pixels, so it still names the same
// place once pages have arrived with sizes of their own, or in a window of another width.

export interface ReadingPosition {
  /** The page's index, from 0. */
  page: number;
  /** How far down that page's block the middle of the view lies, 0 to 1. */
  within: number;
}

export interface PageBlock {
  top: number;
  height: number;
}

const clamp = (value: number) => Math.min(1, Math.max(0, value));

/**
 * The position for a view whose middle lies at `line` (in the column's coordinates) over `count`
 * blocks in page order, `blockAt(i)` giving each; null when there are none. Only the blocks a
 * binary search visits are asked for, so a long issue costs a few measurements.
 */
export function positionAt(line: number, count: number, blockAt: (index: number) => PageBlock): ReadingPosition | null {
  if (count === 0) return null;
  let low = 0;
  let high = count - 1;
  // The last block whose top lies at or above the line.
  while (low < high) {
    const middle = Math.ceil((low + high) / 2);
    if (blockAt(middle).top <= line) low = middle;
    else high = middle - 1;
  }
  const { top, height } = blockAt(low);
  return { page: low, within: height > 0 ? clamp((line - top) / height) : 0 };
}

/** Where the middle of the view goes to show `position` again, for that page's block as it is now. */
export function lineFor(position: ReadingPosition, block: PageBlock): number {
  return block.top + clamp(position.within) * block.height;
}
