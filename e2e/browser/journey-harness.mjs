// The built interface in browser mode for the user journeys: the test build's dist served on
// loopback, opened in Debian's chromium against the fixture site (trusted for the test only).
import { createServer } from 'node:http';
import { after, before } from 'node:test';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, sep } from 'node:path';
import { buildDir, fixtureSite, until } from '../shared/fixture-site.mjs';
import { LIVE_SHELL } from '../shared/live-shell.mjs';
import { launchChromium } from './view-harness.mjs';

export { fixtureSite, launchChromium };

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

/**
 * Registers the hooks that give a suite the fixture site, the served interface and chromium for
 * all its tests; the returned object holds them once the suite has started.
 */
export function journeyEnvironment() {
  const env = { site: undefined, server: undefined, browser: undefined };
  before(async () => {
    env.site = await fixtureSite();
    env.server = await serveDist();
    env.browser = await launchChromium();
  });
  after(async () => {
    await env.browser?.close();
    await env.server?.close();
    await env.site?.stop();
  });
  return env;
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
      await page.waitForSelector(LIVE_SHELL);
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

// Finds the first displayed element matching a selector whose text contains the given text.
const FIND = ([selector, text]) => {
  for (const element of document.querySelectorAll(selector)) {
    if (text !== null && !element.textContent.includes(text)) continue;
    if (element.getClientRects().length === 0) continue;
    return element;
  }
  return null;
};

/**
 * The page seen through the same small set of actions the host journeys use on the app window
 * (see e2e/host/app.mjs), so one journey can walk both. Scripts are function bodies that read
 * their arguments from `arguments`.
 */
export function screenOf(firstPage, profile) {
  let page = firstPage;
  const run = (script, ...args) =>
    page.evaluate(([body, list]) => new Function(body).apply(null, list), [script, args]);
  async function element(selector, text = null, timeoutMs = 15000) {
    await page.waitForFunction(FIND, [selector, text], { timeout: timeoutMs });
    return page.evaluateHandle(FIND, [selector, text]);
  }
  const screen = {
    get page() {
      return page;
    },
    host: false,
    /** Closes the tab and opens the interface again in the same profile (same local storage). */
    async restart() {
      await page.close();
      page = await profile.open();
    },
    run,
    element,
    waitFor: (script, what, timeoutMs = 15000, ...args) =>
      until(() => run(script, ...args), what, timeoutMs),
    async click(selector, text = null) {
      await (await element(selector, text)).click();
    },
    async type(selector, text) {
      const input = await element(selector);
      await input.focus();
      await input.press('End');
      await input.type(text);
    },
    async clear(selector) {
      await (await element(selector)).fill('');
    },
    async pressEnter(selector) {
      await (await element(selector)).press('Enter');
    },
    texts: (selector) => run('return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)', selector),
    text: (selector) => run('return document.querySelector(arguments[0])?.textContent ?? null', selector),
    count: (selector) => run('return document.querySelectorAll(arguments[0]).length', selector),
    localStorage: () => localStorageOf(page),
    /** Dialogs raised so far (none should ever be). */
    dialogs: () => [...profile.dialogs],
  };
  return screen;
}
