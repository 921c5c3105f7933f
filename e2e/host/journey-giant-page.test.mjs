// A page whose scan decodes to gigabytes (24 000 × 24 000 pixels), between two ordinary pages: the
// reader shows the pages around it, and the web process neither ends nor comes near its memory
// limit.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { inApp } from './app.mjs';
import { fixtureSite } from '../shared/fixture-site.mjs';

/** Far below the limit of any machine (web_memory.cpp) and four times what reading takes. */
const PEAK_BOUND_MIB = 1024;

// How page n shows once it has arrived: "painted" (its canvas), "failed" (its own block, named).
const SHOWN = `const frame = document.querySelectorAll('.reader-page-inner')[arguments[0] - 1];
  if (frame?.hasAttribute('data-painted')) return 'painted';
  if (frame?.hasAttribute('data-failed')) return 'failed';
  return null;`;
const TO_PAGE = `document.querySelectorAll('.reader-page')[arguments[0] - 1].scrollIntoView({ block: 'center', behavior: 'instant' });`;

describe('a page that decodes to gigabytes (app window)', () => {
  let site;
  before(async () => {
    site = await fixtureSite();
  });
  after(async () => {
    await site?.stop();
  });

  it('shows the pages around it and keeps the web process far from its limit', () =>
    inApp('giant-page', async (app) => {
      await app.click('.shell-nav-item', 'Search');
      await app.type('.shell-search-input', 'giant');
      await app.pressEnter('.shell-search-input');
      await app.click('.shell-comics-grid .shell-comic-card', 'Giant Page');
      await app.click('.issue-card', 'Giant Page 001');
      await app.element('.reader-title', 'Giant Page 001');
      const webProcess = app.webProcesses();
      let peak = 0;
      const sampler = setInterval(() => (peak = Math.max(peak, app.webProcessRss())), 100);
      const shown = {};
      try {
        for (const n of [1, 2, 3, 1]) {
          await app.run(TO_PAGE, n);
          shown[n] = await app.waitFor(SHOWN, `page ${n}`, 60000, n);
        }
      } finally {
        clearInterval(sampler);
      }
      console.log(`# giant page: shown ${shown[2]}, web process peak ${Math.round(peak)} MiB`);
      assert.equal(shown[1], 'painted');
      assert.equal(shown[3], 'painted');
      // The giant page is painted no larger than the canvas bound, or shows as failed where the
      // engine will not decode it: either way the reader goes on.
      assert.ok(['painted', 'failed'].includes(shown[2]));
      assert.deepEqual(app.webProcesses(), webProcess, 'the web process did not end');
      assert.ok(peak < PEAK_BOUND_MIB, `the web process peaked at ${Math.round(peak)} MiB`);
    }));
});
