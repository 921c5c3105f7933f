// The built interface in browser mode for the user journeys: the test build's dist served on
// loopback, opened in Debian's chromium against the fixture site (trusted for the test only).
import { createServer } from 'node:http';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, sep } from 'node:path';
import { chromium } from 'playwright-core';
import { buildDir, fixtureSite } from '../host/fixture-site.mjs';

export { fixtureSite };

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.woff2': 'font/woff2',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

/** The interface build under test: `$INKVOYAGE_BUILD_DIR/dist`. */
export function distDir() {
  const dir = join(buildDir(), 'dist');
  if (!existsSync(join(dir, 'index.html'))) {
    throw new Error(`no built interface in ${dir}: build the test configuration first`);
  }
  return dir;
}

/** A tiny static server for `root` on 127.0.0.1; `/` is index.html. */
export async function serveDist(root = distDir()) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (!file.startsWith(root + sep) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
      res.writeHead(404, { 'content-type': 'text/plain' }).end('not found');
      return;
    }
    res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () =>
      new Promise((done) => {
        server.close(() => done());
        server.closeAllConnections();
      }),
  };
}

/** Debian's chromium, headless, with nothing running in the background. */
export function launchChromium() {
  return chromium.launch({
    executablePath: process.env.INKVOYAGE_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
}

/**
 * One user's browser profile (local storage lives as long as the context). `open()` loads the
 * interface in a new tab and waits for the shell; closing that tab and opening another is a
 * restart. Every dialog any page raises is recorded in `dialogs` (and dismissed).
 */
export async function newProfile(browser, origin) {
  const context = await browser.newContext({
    ignoreHTTPSErrors: true,
    viewport: { width: 1180, height: 780 },
  });
  const dialogs = [];
  const pageErrors = [];
  context.on('page', (page) => {
    page.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      dialog.dismiss().catch(() => {});
    });
    page.on('pageerror', (error) => pageErrors.push(String(error)));
  });
  return {
    context,
    dialogs,
    pageErrors,
    async open() {
      const page = await context.newPage();
      await page.goto(origin);
      await page.waitForSelector('.app-shell');
      return page;
    },
    close: () => context.close(),
  };
}

/** Local storage of the page's origin as a plain object of raw strings. */
export function localStorageOf(page) {
  return page.evaluate(() => Object.fromEntries(Object.entries(localStorage)));
}

/** The texts of the elements matching `selector`, in document order. */
export function textsOf(page, selector) {
  return page.locator(selector).allTextContents();
}
