// What the reader shows, for journeys in either tier, as page scripts (function bodies).

/** Whether pages 1 to 3 are on screen: painted into their canvases, or shown as their loaded images. */
export const FIRST_PAGES_SHOWN = `return [...document.querySelectorAll('.reader-page-inner')].slice(0, 3).every((frame) => {
    const img = frame.querySelector('img');
    return frame.hasAttribute('data-painted') || (img.complete && img.naturalWidth > 0);
  });`;

/**
 * Which page lies at the middle of the reader's scroll area (from 1), how far down it (0 to 1)
 * and its width, or null between pages.
 */
export const READING_POSITION = `const area = document.querySelector('.reader-scroll').getBoundingClientRect();
  const middle = (area.top + area.bottom) / 2;
  const frames = [...document.querySelectorAll('.reader-page-inner')];
  const index = frames.findIndex((f) => { const b = f.getBoundingClientRect(); return b.top <= middle && b.bottom > middle; });
  if (index < 0) return null;
  const box = frames[index].getBoundingClientRect();
  return { page: index + 1, fraction: (middle - box.top) / box.height, width: box.width };`;

/** Asserts that a resize (or anything else) left the same page in the middle, about where it was. */
export function assertStillReading(assert, before, after) {
  assert.equal(after?.page, before.page, `the page read stays in the middle: ${JSON.stringify(before)} → ${JSON.stringify(after)}`);
  assert.ok(Math.abs(after.fraction - before.fraction) < 0.25, `and about where it was: ${before.fraction} → ${after.fraction}`);
}
