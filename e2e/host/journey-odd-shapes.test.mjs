// Pages of every shape in the app window, at display scales 1 and 2: a strip twenty screens tall,
// a spread, a spacer, a very large scan, sizes changing mid-issue and a page that fails. What the
// window shows of each band of each page is compared with the band's colour; the page being read
// stays in view through a resize; and the web process ends within what a uniform issue of as many
// pages leaves it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { inApp } from './app.mjs';
import { decodePng } from '../shared/png.mjs';
import { fixtureSite } from '../shared/fixture-site.mjs';
import { assertStillReading, READING_POSITION } from '../shared/reading-position.mjs';
import { ODD_PAGES, oddColourAt, oddPagePng } from '../site/odd-shapes.mjs';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const ARRIVED = `const frame = document.querySelectorAll('.reader-page-inner')[arguments[0] - 1];
  return !!frame && (frame.hasAttribute('data-painted') || frame.hasAttribute('data-failed'));`;

// Puts `fraction` of page n's height at the middle of the reader's scroll area; answers where it
// lies in the window (CSS pixels) and the pixel ratio.
const SHOW = `const [n, fraction] = arguments;
  const scroller = document.querySelector('.reader-scroll');
  const frame = document.querySelectorAll('.reader-page-inner')[n - 1];
  const area = scroller.getBoundingClientRect();
  const box = frame.getBoundingClientRect();
  const target = box.top - area.top + scroller.scrollTop + fraction * box.height - scroller.clientHeight / 2;
  scroller.scrollTo({ top: target, behavior: 'instant' });
  const now = frame.getBoundingClientRect();
  return { x: now.left + now.width / 2, y: now.top + fraction * now.height, top: area.top, bottom: area.bottom, ratio: devicePixelRatio };`;

// Page n painted again to fit its block as it now is.
const FITS = `const frame = document.querySelectorAll('.reader-page-inner')[arguments[0] - 1];
  const canvas = frame.querySelector('canvas');
  return frame.hasAttribute('data-painted') && !!canvas &&
    canvas.width === Math.min(arguments[1], Math.round(frame.getBoundingClientRect().width * devicePixelRatio));`;

/** How much more the web process may hold after the odd issue than after a uniform one, MiB. */
const MEMORY_MARGIN_MIB = 150;

async function openIssue(app, query, card, row, pages) {
  await app.click('.shell-nav-item', 'Search');
  await app.clear('.shell-search-input');
  await app.type('.shell-search-input', query);
  await app.pressEnter('.shell-search-input');
  await app.click('.shell-comics-grid .shell-comic-card', card);
  await app.click('.issue-card', row);
  await app.waitFor(`return document.querySelectorAll('.reader-page').length === ${pages}`, 'the pages');
}

/** Compares what the window shows at `fraction` of page n with the band's colour. */
async function checkSpot(app, name, n, fraction, what) {
  const spot = await app.run(SHOW, n, fraction);
  if (spot.y < spot.top + 4 || spot.y > spot.bottom - 4) return; // the end of the column
  const shot = decodePng(await app.screenshot(name));
  const seen = shot.pixel(Math.round(spot.x * spot.ratio), Math.round(spot.y * spot.ratio));
  const expected = oddColourAt(n, fraction);
  assert.ok(seen.every((value, k) => Math.abs(value - expected[k]) <= 10), `${what} shows ${seen}, not ${expected}`);
}

/** The web process's RSS, MiB, waiting up to 60 s for it to give back what it can, down to `bound`. */
async function settledRss(app, bound) {
  let rss = app.webProcessRss();
  for (let waited = 0; rss > bound && waited < 60000; waited += 1000) {
    await sleep(1000);
    rss = app.webProcessRss();
  }
  return rss;
}

describe('odd page shapes (app window)', () => {
  let site;

  before(async () => {
    // Made before the app asks: making the large scan holds the site for a few seconds.
    for (let n = 1; n <= ODD_PAGES.length; n++) oddPagePng(n);
    site = await fixtureSite();
    await site.start();
  });
  after(async () => {
    await site?.stop();
  });

  for (const scale of [1, 2]) {
    it(`shows every page right at display scale ${scale}, keeps the page read through a resize, and stays bounded`, async () => {
      const name = `odd-shapes-${scale}`;
      await inApp(
        name,
        async (app) => {
          // A uniform issue of as many pages, read first: what the web process holds after it.
          await openIssue(app, 'night orchard', 'Night Orchard (2002)', 'Night Orchard 003 (2002)', ODD_PAGES.length);
          for (let n = 1; n <= ODD_PAGES.length; n++) {
            await app.run(SHOW, n, 0);
            await app.waitFor(ARRIVED, `uniform page ${n} painted`, 60000, n);
          }
          await sleep(3000);
          const uniform = app.webProcessRss();
          await app.click('.reader-back');

          await openIssue(app, 'odd shapes', 'Odd Shapes', 'Odd Shapes 001', ODD_PAGES.length);
          assert.equal(await app.run('return devicePixelRatio'), scale);
          for (const [index, shape] of ODD_PAGES.entries()) {
            const n = index + 1;
            await app.run(SHOW, n, 0);
            await app.waitFor(ARRIVED, `page ${n} painted or failed`, 60000, n);
            if (shape.missing) {
              const failed = await app.run(`const frame = document.querySelectorAll('.reader-page-inner')[${index}];
                return { height: frame.getBoundingClientRect().height, alt: frame.querySelector('img').alt };`);
              assert.equal(failed.alt, `Page ${n}`);
              assert.ok(failed.height < 200, `a failed page reserves no other page's height: ${failed.height} px`);
              continue;
            }
            // Every band of the strip (whose lower bands once all showed one colour), the first and
            // last of the others.
            const bands = shape.bands > 4 ? [...Array(shape.bands).keys()] : [...new Set([0, shape.bands - 1])];
            for (const band of bands) await checkSpot(app, name, n, (band + 0.5) / shape.bands, `page ${n} band ${band + 1}`);
          }

          // Narrower, while reading page 6 (below the strip and the large scan): the same page stays
          // in the middle, painted again to fit and still right.
          const shape = ODD_PAGES[5];
          await app.run(SHOW, 6, 0.3);
          // The page hears of the scroll before the window changes, as when a person does both.
          await app.session.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));');
          const reading = await app.run(READING_POSITION);
          assert.equal(reading.page, 6);
          const rect = await app.session.call('GET', '/window/rect');
          await app.resize(Math.round(rect.width * 0.7), rect.height);
          await app.waitFor(`return document.querySelectorAll('.reader-page-inner')[5].getBoundingClientRect().width < ${reading.width - 20}`, 'the column to narrow');
          await app.waitFor(FITS, 'page 6 painted to its new width', 60000, 6, shape.width);
          await app.session.executeAsync('const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));');
          assertStillReading(assert, reading, await app.run(READING_POSITION));
          for (const band of [0, shape.bands - 1]) await checkSpot(app, name, 6, (band + 0.5) / shape.bands, `page 6 band ${band + 1} after the resize`);

          const bound = uniform + MEMORY_MARGIN_MIB;
          const odd = await settledRss(app, bound);
          assert.ok(odd <= bound, `web process after the odd issue ${odd.toFixed(0)} MiB, after a uniform one ${uniform.toFixed(0)} MiB`);
        },
        { env: { GDK_SCALE: String(scale) } },
      );
    });
  }
});
