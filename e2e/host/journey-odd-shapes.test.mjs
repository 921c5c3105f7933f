// Pages of every shape in the app window, at display scales 1 and 2: a strip twenty screens tall,
// a spread, a spacer, a very large scan, sizes changing mid-issue and a page that fails. What the
// window shows of each band of each page is compared with the band's colour.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { inApp } from './app.mjs';
import { decodePng } from './png.mjs';
import { fixtureSite } from '../shared/fixture-site.mjs';
import { ODD_PAGES, oddColourAt, oddPagePng } from '../site/odd-shapes.mjs';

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
    it(`shows every band of every page right at display scale ${scale}, and a failed page as its own block`, async () => {
      await inApp(
        `odd-shapes-${scale}`,
        async (app) => {
          await app.click('.shell-nav-item', 'Search');
          await app.type('.shell-search-input', 'odd shapes');
          await app.pressEnter('.shell-search-input');
          await app.click('.shell-comics-grid .shell-comic-card', 'Odd Shapes');
          await app.click('.issue-card', 'Odd Shapes 001');
          await app.waitFor(`return document.querySelectorAll('.reader-page').length === ${ODD_PAGES.length}`, 'the pages');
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
            for (const band of bands) {
              const fraction = (band + 0.5) / shape.bands;
              const spot = await app.run(SHOW, n, fraction);
              if (spot.y < spot.top + 4 || spot.y > spot.bottom - 4) continue; // the end of the column
              const shot = decodePng(await app.screenshot(`odd-shapes-${scale}-last`));
              const seen = shot.pixel(Math.round(spot.x * spot.ratio), Math.round(spot.y * spot.ratio));
              const expected = oddColourAt(n, fraction);
              assert.ok(
                seen.every((value, k) => Math.abs(value - expected[k]) <= 10),
                `page ${n} band ${band + 1} shows ${seen}, not ${expected}`,
              );
            }
          }
        },
        { env: { GDK_SCALE: String(scale) } },
      );
    });
  }
});
