// The reader in a real browser: which page images it asks for, and when.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchChromium, serveReaderHarness } from './view-harness.mjs';

const settle = (page, ms) => page.waitForTimeout(ms);

describe('reader image loading (chromium)', () => {
  let server;
  let browser;

  before(async () => {
    server = await serveReaderHarness();
    browser = await launchChromium();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  async function openIssue(query, viewport = { width: 1280, height: 800 }) {
    server.requests.length = 0;
    const page = await browser.newPage({ viewport, ignoreHTTPSErrors: true });
    await page.goto(`${server.origin}/?${query}`);
    await page.waitForSelector('.reader-page');
    return page;
  }

  // A page has arrived once its canvas is painted (the image then gives its address back) or,
  // where it shows its image, once the image is complete.
  const pageLoaded = (page, n) =>
    page.waitForFunction(
      (i) => {
        const frame = document.querySelectorAll('.reader-page-inner')[i - 1];
        const img = frame?.querySelector('img');
        return frame?.hasAttribute('data-painted') || (img?.complete && img.naturalWidth > 0);
      },
      n,
    );

  for (const viewport of [
    { width: 1280, height: 800 },
    { width: 600, height: 900 },
  ]) {
    it(`asks for pages 1 to 3 only until the user scrolls (${viewport.width} × ${viewport.height})`, async () => {
      const page = await openIssue('pages=40', viewport);
      try {
        for (const n of [1, 2, 3]) await pageLoaded(page, n);
        await settle(page, 800);
        assert.deepEqual([...server.requests].sort(), ['p1', 'p2', 'p3']);

        // Down to the end of page 3: the next pages come near and load; the far end does not.
        await page.evaluate(() => {
          const scroller = document.querySelector('.reader-scroll');
          const third = document.querySelectorAll('.reader-page')[2];
          scroller.scrollTo({ top: third.offsetTop + third.offsetHeight - scroller.clientHeight, behavior: 'instant' });
        });
        await pageLoaded(page, 4);
        await settle(page, 500);
        assert.ok(server.requests.includes('p4'));
        assert.ok(!server.requests.includes('p40'), `far pages stay unrequested: ${server.requests}`);
        assert.ok(server.requests.length < 10, `only nearby pages load: ${server.requests}`);

        // Each page is asked for once, however the images come and go from the margin.
        await page.evaluate(() => document.querySelector('.reader-scroll').scrollTo({ top: 0, behavior: 'instant' }));
        await settle(page, 300);
        assert.equal(new Set(server.requests).size, server.requests.length);
      } finally {
        await page.close();
      }
    });
  }

  // Page blocks as the reader lays them out: whether the page holds its picture (its image's
  // address, or its painted canvas), whether it has arrived, and the block's height.
  const blocks = (page) =>
    page.evaluate(() =>
      [...document.querySelectorAll('.reader-page')].map((block) => {
        const img = block.querySelector('img');
        const painted = block.querySelector('.reader-page-inner').hasAttribute('data-painted');
        return {
          src: img.hasAttribute('src') || painted,
          arrived: painted || (img.complete && img.naturalWidth > 0),
          height: block.getBoundingClientRect().height,
        };
      }),
    );
  const scrollTo = (page, top) =>
    page.evaluate((y) => document.querySelector('.reader-scroll').scrollTo({ top: y, behavior: 'instant' }), top);

  it('gives far pages back without moving anything, and loads them again on the way back', async () => {
    // Scans a little taller than the 2 : 3 the column assumes before any page has arrived.
    const page = await openIssue('pages=40&size=800x1260');
    try {
      for (const n of [1, 2, 3]) await pageLoaded(page, n);
      await settle(page, 300);
      const opening = await blocks(page);
      assert.ok(Math.abs(opening[0].height - opening[39].height) < 0.5, 'pages not seen yet take the first page’s shape');

      // Down the column a screen at a time, as a reader would, to page 30.
      const viewport = await page.evaluate(() => document.querySelector('.reader-scroll').clientHeight);
      const target = await page.evaluate(() => document.querySelectorAll('.reader-page')[29].offsetTop);
      for (let top = 0; top < target; top += viewport) {
        await scrollTo(page, top);
        await settle(page, 60);
      }
      await scrollTo(page, target);
      await pageLoaded(page, 30);
      await settle(page, 300);
      const below = await blocks(page);
      assert.equal(await page.evaluate(() => document.querySelector('.reader-scroll').scrollTop), target, 'no jump');
      assert.deepEqual(
        below.map((b, i) => (b.src ? i + 1 : null)).filter(Boolean).every((n) => n >= 25 && n <= 36),
        true,
        `only pages around page 30 hold images: ${below.flatMap((b, i) => (b.src ? [i + 1] : []))}`,
      );
      assert.ok(below[29].arrived && below[30].arrived);
      for (let i = 0; i < 40; i++) {
        assert.ok(Math.abs(below[i].height - opening[i].height) < 0.5, `page ${i + 1} kept its height`);
      }

      // Back to the top: the first pages come again, in the same blocks.
      server.requests.length = 0;
      await scrollTo(page, 0);
      for (const n of [1, 2]) await pageLoaded(page, n);
      await settle(page, 300);
      const back = await blocks(page);
      assert.ok(server.requests.includes('p1-800x1260'), `page 1 asked for again: ${server.requests}`);
      assert.ok(!back[29].src, 'page 30 gave its image back');
      for (let i = 0; i < 40; i++) assert.ok(Math.abs(back[i].height - opening[i].height) < 0.5);
    } finally {
      await page.close();
    }
  });

  it('gives every image back when the reader closes', async () => {
    const page = await openIssue('pages=12');
    try {
      for (const n of [1, 2, 3]) await pageLoaded(page, n);
      await page.evaluate(() => {
        window.readerImages = [...document.querySelectorAll('.reader-page img')];
        window.readerCanvases = [...document.querySelectorAll('.reader-page canvas')];
      });
      assert.ok(
        await page.evaluate(() => window.readerCanvases.some((canvas) => canvas.width > 0)),
        'the opening pages are painted',
      );
      await page.click('.reader-back');
      await page.waitForSelector('.tab-page');
      assert.deepEqual(
        await page.evaluate(() => window.readerImages.filter((img) => img.hasAttribute('src')).length),
        0,
      );
      assert.deepEqual(
        await page.evaluate(() => window.readerCanvases.filter((canvas) => canvas.width * canvas.height > 0).length),
        0,
      );
    } finally {
      await page.close();
    }
  });

  it('shows a page whose image fails as the broken image\'s own block, with its alternative text', async () => {
    const page = await openIssue('pages=3&missing=2');
    try {
      await pageLoaded(page, 1);
      await page.waitForFunction(() => document.querySelectorAll('.reader-page img')[1].complete);
      // What shows of each page: the painted canvas, or the image with its alternative text.
      const boxes = await page.evaluate(() =>
        [...document.querySelectorAll('.reader-page-inner')].map((frame) => {
          const img = frame.querySelector('img');
          const shown = [img, frame.querySelector('canvas')].find((el) => getComputedStyle(el).display !== 'none');
          const r = shown.getBoundingClientRect();
          return { shown: shown.localName, width: r.width, height: r.height, alt: img.alt, loaded: img.naturalWidth > 0 };
        }),
      );
      assert.equal(boxes[1].loaded, false);
      assert.equal(boxes[1].shown, 'img');
      assert.equal(boxes[1].alt, 'Page 2');
      // The broken image's own block with its alternative text: never a page-sized blank, which
      // in an issue of mixed shapes took another page's proportions.
      assert.ok(boxes[1].height > 0 && boxes[1].height < 200, `failed page shows as its own block: ${JSON.stringify(boxes[1])}`);
      assert.equal(boxes[0].shown, 'canvas');
      assert.ok(Math.abs(boxes[0].height - boxes[0].width * 1.5) < 2, 'a loaded page follows its image');
    } finally {
      await page.close();
    }
  });
});
