// Where the reader is reading, for journeys in either tier: a page script (a function body) that
// answers which page lies at the middle of the reader's scroll area (from 1), how far down it
// (0 to 1) and its width, or null between pages.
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
