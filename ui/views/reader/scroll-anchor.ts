import { useEffect } from 'preact/hooks';
import type { RefObject } from 'preact';

/**
 * How far the visible part of a scroll area must move when blocks above it change height: the
 * sum of the changes of blocks that lay wholly above its top. What the reader is looking at
 * stays where it is when a page above it arrives with its own proportions (or fails and gives up
 * its reserved height).
 *
 * Each `top` is read in the new layout, while `scrollTop` still belongs to the old one: a block's
 * old place is its new top less what the changed blocks above it grew by.
 */
export function anchorShift(
  scrollTop: number,
  changes: readonly { top: number; before: number; after: number }[],
): number {
  let shift = 0;
  let grownAbove = 0;
  for (const { top, before, after } of [...changes].sort((a, b) => a.top - b.top)) {
    const oldTop = top - grownAbove;
    grownAbove += after - before;
    if (oldTop + before <= scrollTop) shift += after - before;
  }
  return shift;
}

/**
 * Keeps the reading position of `scroller` anchored while page blocks in `column` change height.
 * Engines differ (one anchors scrolling by itself, another does not), so the stylesheet turns the
 * engine's own anchoring off and this does it the same way everywhere.
 */
export function useScrollAnchor(scroller: RefObject<HTMLElement>, column: RefObject<HTMLElement>): void {
  useEffect(() => {
    const area = scroller.current;
    const stage = column.current;
    if (!area || !stage || typeof ResizeObserver !== 'function') return;
    const heights = new Map<Element, number>();
    // Where the reader last left the column. A column that got shorter is scrolled back to its new
    // end by the engine, and one engine says so before the sizes are reported: that is not the
    // reader moving, so the shift is taken from where the reader was.
    let readTop = area.scrollTop;
    const scrolled = () => {
      const top = area.scrollTop;
      if (top < readTop && top >= area.scrollHeight - area.clientHeight - 1) return;
      readTop = top;
    };
    area.addEventListener('scroll', scrolled, { passive: true });
    const sizes = new ResizeObserver((entries) => {
      const areaTop = area.getBoundingClientRect().top;
      const changes: { top: number; before: number; after: number }[] = [];
      for (const entry of entries) {
        const box = entry.target.getBoundingClientRect();
        const before = heights.get(entry.target);
        heights.set(entry.target, box.height);
        if (before === undefined || before === box.height) continue;
        // Where the block's top lies in the scrolled content, its height already the new one.
        changes.push({ top: box.top - areaTop + area.scrollTop, before, after: box.height });
      }
      const wanted = readTop + anchorShift(readTop, changes);
      if (wanted !== area.scrollTop) area.scrollTo({ top: wanted, behavior: 'instant' });
      readTop = area.scrollTop;
    });
    for (const page of stage.children) sizes.observe(page);
    return () => {
      sizes.disconnect();
      area.removeEventListener('scroll', scrolled);
    };
  }, [scroller, column]);
}
