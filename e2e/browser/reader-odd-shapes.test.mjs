// The reader on pages of every shape the site sends (a strip twenty screens tall, a spread, a
// spacer, a very large scan, sizes changing mid-issue, a page that fails), at pixel ratios 1 and
// 2: every page painted whole and right, within what a canvas may hold, and nothing moving under
// the reader.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchChromium, serveReaderHarness } from './view-harness.mjs';
import { ODD_PAGES, oddColourAt, oddPagePng } from '../site/odd-shapes.mjs';
import { assertStillReading, READING_POSITION } from '../shared/reading-position.mjs';

const maxPieceHeight = 8192;

describe('reader on odd page shapes (chromium)', () => {
  let server;
  let browser;

  before(async () => {
    // Made before any page asks: making the large scan holds the server for a few seconds.
    for (let n = 1; n <= ODD_PAGES.length; n++) oddPagePng(n);
    // The harness stands in for the catalogue site: page images from anywhere else on the
    // machine would be refused.
    server = await serveReaderHarness();
    browser = await launchChromium();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  const open = async (deviceScaleFactor, viewport = { width: 1280, height: 800 }) => {
    const page = await browser.newPage({ viewport, deviceScaleFactor, ignoreHTTPSErrors: true });
    await page.goto(`${server.origin}/?odd=${ODD_PAGES.length}`);
    await page.waitForSelector('.reader-page', { timeout: 60000 });
    return page;
  };

  const scrollToPage = (page, n, within = 0) =>
    page.evaluate(
      ([i, offset]) => {
        const block = document.querySelectorAll('.reader-page')[i - 1];
        document.querySelector('.reader-scroll').scrollTo({ top: block.offsetTop + offset, behavior: 'instant' });
      },
      [n, within],
    );

  const arrived = (page, n) =>
    page.waitForFunction(
      (i) => {
        const frame = document.querySelectorAll('.reader-page-inner')[i - 1];
        const img = frame?.querySelector('img');
        return frame?.hasAttribute('data-painted') || frame?.hasAttribute('data-failed') || (img?.complete && img.naturalWidth > 0);
      },
      n,
      { timeout: 60000 },
    );

  /** Page n's canvases (size) and the colour each band shows at the middle of the page's width. */
  const painted = (page, n) =>
    page.evaluate(
      ([i, bands]) => {
        const frame = document.querySelectorAll('.reader-page-inner')[i - 1];
        const pieces = [...frame.querySelectorAll('canvas')];
        const total = pieces.reduce((sum, c) => sum + c.height, 0);
        const colours = [];
        for (let b = 0; b < bands; b++) {
          let y = Math.floor(((b + 0.5) / bands) * total);
          let piece = 0;
          while (y >= pieces[piece].height) y -= pieces[piece++].height;
          const canvas = pieces[piece];
          colours.push([...canvas.getContext('2d').getImageData(Math.floor(canvas.width / 2), y, 1, 1).data.slice(0, 3)]);
        }
        return {
          pieces: pieces.map((c) => [c.width, c.height]),
          named: pieces.map((c) => c.getAttribute('aria-label')),
          frameWidth: frame.getBoundingClientRect().width * devicePixelRatio,
          colours,
        };
      },
      [n, ODD_PAGES[n - 1].bands],
    );

  const near = (actual, expected) => actual.every((value, k) => Math.abs(value - expected[k]) <= 8);

  async function checkPage(page, n) {
    const shape = ODD_PAGES[n - 1];
    const seen = await painted(page, n);
    const width = Math.min(Math.round(seen.frameWidth), shape.width);
    for (const [w, h] of seen.pieces) {
      assert.equal(w, width, `page ${n} is painted ${width} wide, no wider than its scan: ${JSON.stringify(seen.pieces)}`);
      assert.ok(h <= maxPieceHeight, `page ${n}'s pieces stay within a canvas: ${JSON.stringify(seen.pieces)}`);
    }
    assert.equal(seen.named[0], `Page ${n}`);
    assert.ok(seen.named.slice(1).every((name) => name === null));
    for (const [b, colour] of seen.colours.entries()) {
      const expected = oddColourAt(n, (b + 0.5) / shape.bands);
      assert.ok(near(colour, expected), `page ${n} band ${b + 1} shows ${colour}, not ${expected}`);
    }
  }

  for (const ratio of [1, 2]) {
    it(`paints every page whole and right, at its own proportions, at pixel ratio ${ratio}`, async () => {
      const page = await open(ratio);
      try {
        for (const [index, shape] of ODD_PAGES.entries()) {
          const n = index + 1;
          await scrollToPage(page, n);
          await arrived(page, n);
          if (shape.missing) continue;
          await page.waitForFunction((i) => document.querySelectorAll('.reader-page-inner')[i - 1].hasAttribute('data-painted'), n, { timeout: 60000 });
          await checkPage(page, n);
          const proportions = await page.evaluate((i) => {
            const r = document.querySelectorAll('.reader-page-inner')[i - 1].getBoundingClientRect();
            return r.height / r.width;
          }, n);
          assert.ok(Math.abs(proportions - shape.height / shape.width) / (shape.height / shape.width) < 0.01, `page ${n} keeps its own proportions`);
        }
        // The page that failed is the broken image's own block with its alternative text.
        const failed = await page.evaluate(() => {
          const frame = document.querySelectorAll('.reader-page-inner')[6];
          return { height: frame.getBoundingClientRect().height, alt: frame.querySelector('img').alt, shows: frame.dataset.shows };
        });
        assert.equal(failed.alt, 'Page 7');
        assert.equal(failed.shows, 'image');
        assert.ok(failed.height < 200, `a failed page reserves no other page's height: ${failed.height} px`);

        // Narrower while reading page 6 (below the strip and the large scan): the same page stays
        // in the middle; the painted pages near the view are painted again to fit, still right.
        const reading = () => page.evaluate(`(() => {${READING_POSITION}})()`);
        await scrollToPage(page, 6, 100);
        // A reader scrolls, then changes the window: the page hears of the scroll first. Without
        // the frame between, the engine tells the scroll and the end the narrower column scrolls
        // back to as one event.
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        const before = await reading();
        assert.equal(before.page, 6);
        await page.setViewportSize({ width: 700, height: 800 });
        await page.waitForFunction((width) => document.querySelectorAll('.reader-page-inner')[5].getBoundingClientRect().width < width - 20, before.width);
        await page.waitForFunction(() => {
          const frame = document.querySelectorAll('.reader-page-inner')[5];
          return frame.hasAttribute('data-painted') && frame.querySelector('canvas').width === Math.min(1000, Math.round(frame.getBoundingClientRect().width * devicePixelRatio));
        }, undefined, { timeout: 60000 });
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
        assertStillReading(assert, before, await reading());
        await checkPage(page, 6);
        await scrollToPage(page, 1);
        await page.waitForFunction(() => {
          const frame = document.querySelectorAll('.reader-page-inner')[0];
          return frame.hasAttribute('data-painted') && frame.querySelector('canvas').width === Math.min(1200, Math.round(frame.getBoundingClientRect().width * devicePixelRatio));
        }, undefined, { timeout: 60000 });
        await checkPage(page, 1);
      } finally {
        await page.close();
      }
    });
  }

  it('keeps the page being read where it is while a strip above it arrives', async () => {
    const page = await open(1);
    try {
      await page.evaluate(() => document.querySelector('.reader-page-inner').hasAttribute('data-painted'));
      await arrived(page, 1);
      // Straight to the spread (page 3): the strip above it is one screen away and loads now.
      await scrollToPage(page, 3);
      const before = await page.evaluate(() => document.querySelectorAll('.reader-page')[2].getBoundingClientRect().top);
      await arrived(page, 2);
      await page.waitForTimeout(500);
      const after = await page.evaluate(() => ({
        top: document.querySelectorAll('.reader-page')[2].getBoundingClientRect().top,
        strip: document.querySelectorAll('.reader-page-inner')[1].getBoundingClientRect().height,
      }));
      assert.ok(after.strip > 20000, `the strip took its own height: ${after.strip}`);
      assert.ok(Math.abs(after.top - before) < 4, `the spread stayed in place: ${before} → ${after.top}`);
    } finally {
      await page.close();
    }
  });
});
