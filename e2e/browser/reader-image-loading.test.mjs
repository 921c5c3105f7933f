// The reader in a real browser: which page images it asks for, and when.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { join } from 'node:path';
import { buildHarness, launchChromium, removeHarness, serveHarness } from './view-harness.mjs';

const settle = (page, ms) => page.waitForTimeout(ms);

describe('reader image loading (chromium)', () => {
  let dist;
  let server;
  let browser;

  before(async () => {
    dist = await buildHarness(join(import.meta.dirname, 'reader-harness'));
    server = await serveHarness(dist);
    browser = await launchChromium();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    if (dist) removeHarness(dist);
  });

  async function openIssue(query, viewport = { width: 1280, height: 800 }) {
    server.requests.length = 0;
    const page = await browser.newPage({ viewport });
    await page.goto(`${server.origin}/?${query}`);
    await page.waitForSelector('.reader-page');
    return page;
  }

  const pageLoaded = (page, n) =>
    page.waitForFunction(
      (i) => {
        const img = document.querySelectorAll('.reader-page img')[i - 1];
        return img instanceof HTMLImageElement && img.complete && img.naturalWidth > 0;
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

  it('keeps the block of a page whose image fails, with its alternative text', async () => {
    const page = await openIssue('pages=3&missing=2');
    try {
      await pageLoaded(page, 1);
      await page.waitForFunction(() => document.querySelectorAll('.reader-page img')[1].complete);
      const boxes = await page.evaluate(() =>
        [...document.querySelectorAll('.reader-page img')].map((img) => {
          const r = img.getBoundingClientRect();
          return { width: r.width, height: r.height, alt: img.alt, loaded: img.naturalWidth > 0 };
        }),
      );
      assert.equal(boxes[1].loaded, false);
      assert.equal(boxes[1].alt, 'Page 2');
      assert.ok(boxes[1].height > boxes[1].width, `failed page keeps a page-shaped block: ${JSON.stringify(boxes[1])}`);
      assert.ok(Math.abs(boxes[0].height - boxes[0].width * 1.5) < 2, 'a loaded page follows its image');
    } finally {
      await page.close();
    }
  });
});
