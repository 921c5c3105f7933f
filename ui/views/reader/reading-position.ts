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
 * The position for a view whose middle lies at `line` (in the column's coordinates) over blocks
 * in page order; null when there are none.
 */
export function positionAt(line: number, blocks: readonly PageBlock[]): ReadingPosition | null {
  if (blocks.length === 0) return null;
  let low = 0;
  let high = blocks.length - 1;
  // The last block whose top lies at or above the line.
  while (low < high) {
    const middle = Math.ceil((low + high) / 2);
    if (blocks[middle]!.top <= line) low = middle;
    else high = middle - 1;
  }
  const { top, height } = blocks[low]!;
  return { page: low, within: height > 0 ? clamp((line - top) / height) : 0 };
}

/** Where the middle of the view goes to show `position` again, for that page's block as it is now. */
export function lineFor(position: ReadingPosition, block: PageBlock): number {
  return block.top + clamp(position.within) * block.height;
}
