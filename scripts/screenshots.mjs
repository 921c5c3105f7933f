#!/usr/bin/env node
// Builds the interface against the local fixture site, opens it in Debian's chromium in each
// theme and writes a few PNGs to docs/screenshots/. Everything stays on loopback: any request
// that is not for the fixture site or the built interface is refused.
//   node scripts/screenshots.mjs
import { spawnSync } from 'node:child_process';
import { createReadStream, existsSync, mkdirSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { LIVE_SHELL } from '../e2e/shared/live-shell.mjs';
import { spkiHash } from '../e2e/site/certs.mjs';
import { startFixtureSite } from '../e2e/site/server.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const outDir = join(root, 'docs', 'screenshots');
const viewport = { width: 1180, height: 780 };

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.json': 'application/json',
};

/** A tiny static server for the built interface, on loopback only. */
function serveDirectory(dir) {
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    let file = normalize(join(dir, path));
    if (!file.startsWith(dir + sep) && file !== dir) {
      res.writeHead(403).end();
      return;
    }
    if (!existsSync(file) || statSync(file).isDirectory()) file = join(dir, 'index.html');
    res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream' });
    createReadStream(file).pipe(res);
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

const work = mkdtempSync(join(tmpdir(), 'inkvoyage-shots-'));
const site = await startFixtureSite({ port: 0, stateDir: join(work, 'site'), front: 'generated' });
const dist = join(work, 'dist');
const build = spawnSync('npx', ['vite', 'build', '--logLevel', 'warn'], {
  cwd: root,
  stdio: 'inherit',
  env: { ...process.env, INKVOYAGE_DIST_DIR: dist, INKVOYAGE_CATALOGUE_URL: site.url },
});
if (build.status !== 0) throw new Error('vite build failed');
const server = await serveDirectory(dist);
const appUrl = `http://127.0.0.1:${server.address().port}/`;

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
    `--ignore-certificate-errors-spki-list=${spkiHash(join(site.stateDir, 'server.pem'))}`,
  ],
});

// Requests for which `held` holds are left unanswered until the screenshot has been taken.
let held = () => false;

async function shoot(name, { theme, accent }, act = async () => {}) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (held(url)) return undefined;
    return url.startsWith(appUrl) || url.startsWith(site.url) ? route.continue() : route.abort();
  });
  await context.addInitScript(
    ([themeId, accentIndex]) => {
      localStorage.setItem('themeId', themeId);
      localStorage.setItem('accentIndex', String(accentIndex));
    },
    [theme, accent],
  );
  const page = await context.newPage();
  await page.goto(appUrl);
  await page.waitForSelector(LIVE_SHELL);
  await act(page);
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(700); // let covers paint and transitions settle
  await page.screenshot({ path: join(outDir, `${name}.png`) });
  held = () => false;
  await context.close();
  console.log(`screenshots: ${name}.png`);
}

// The first frame, as the document draws it before any of the interface's script has run: the
// interface's module is held back, so the page stays at what its markup and inline script show.
async function shootFirstFrame(name, { theme, accent }) {
  const context = await browser.newContext({ viewport, deviceScaleFactor: 1 });
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (/\/assets\/index-[\w-]+\.js$/.test(url)) return undefined;
    return url.startsWith(appUrl) ? route.continue() : route.abort();
  });
  await context.addInitScript(
    ([themeId, accentIndex]) => {
      localStorage.setItem('themeId', themeId);
      localStorage.setItem('accentIndex', String(accentIndex));
    },
    [theme, accent],
  );
  const page = await context.newPage();
  await page.goto(appUrl);
  await page.evaluate(() => Promise.all([document.fonts.ready, ...[...document.images].map((image) => image.decode())]));
  await page.screenshot({ path: join(outDir, `${name}.png`) });
  await context.close();
  console.log(`screenshots: ${name}.png`);
}

// The reader paints each page into its canvas once its image has arrived.
const firstPagePainted = '.reader-page[data-page="1"] .reader-page-inner[data-painted]';

const waitForCovers = (page) =>
  page.waitForFunction(() => document.querySelectorAll('.shell-comic-card').length > 0, null, { timeout: 15000 });

try {
  for (const dir of ['pages', 'views', 'states', 'focus', 'first-frame']) mkdirSync(join(outDir, dir), { recursive: true });
  await shoot('home-soft-dark', { theme: 'default', accent: 5 }, waitForCovers);
  await shoot('search-pure-black', { theme: 'pureBlack', accent: 4 }, async (page) => {
    await page.getByRole('button', { name: 'Search', exact: true }).first().click();
    await page.locator('.shell-search-input').fill('mirror');
    await page.locator('.shell-search-input').press('Enter');
    await waitForCovers(page);
    await page.waitForTimeout(2500); // covers arrive one after another
  });
  await shoot('series-pure-white', { theme: 'pureWhite', accent: 6 }, async (page) => {
    await waitForCovers(page);
    await page.locator('.shell-comic-card').nth(4).click();
    await page.waitForSelector('.series-scroll');
  });
  await shoot('reader-soft-dark', { theme: 'default', accent: 5 }, async (page) => {
    await waitForCovers(page);
    await page.locator('.shell-comic-card').nth(2).click();
    await page.waitForSelector('.issue-card');
    await page.locator('.issue-card').first().click();
    await page.waitForSelector(firstPagePainted);
  });
  await shoot('settings-pure-white', { theme: 'pureWhite', accent: 6 }, async (page) => {
    await page.getByRole('button', { name: 'Settings' }).click();
  });

  // Each tab page in each theme.
  const savedSeries = [
    { title: 'Night Orchard', link: 'category/night-orchard/', tags: ['Horror', 'Sci-Fi', 'Mystery'] },
    { title: 'Distant Legion 007', link: 'distant-legion-007/', tags: ['Action', 'Superhero'] },
  ];
  const openTab = (label) => async (page) => {
    await page.evaluate((list) => localStorage.setItem('comic_favs_v2', JSON.stringify(list)), savedSeries);
    await page.reload();
    await page.waitForSelector(LIVE_SHELL);
    await page.locator('.shell-sidebar').getByRole('button', { name: label }).click();
  };
  const tabPages = [
    ['home', waitForCovers],
    ['search', async (page) => {
      await openTab('Search')(page);
      await page.locator('.shell-search-input').fill('legion');
      await page.locator('.shell-search-input').press('Enter');
      await waitForCovers(page);
      await page.waitForTimeout(2500);
    }],
    ['favourites', openTab('Favourites')],
    ['settings', openTab('Settings')],
  ];
  const themes = [['soft-dark', 'default'], ['pure-black', 'pureBlack'], ['pure-white', 'pureWhite']];
  for (const [themeName, theme] of themes) {
    await shootFirstFrame(`first-frame/home-${themeName}`, { theme, accent: 5 });
  }
  for (const [name, act] of tabPages) {
    for (const [themeName, theme] of themes) {
      await shoot(`pages/${name}-${themeName}`, { theme, accent: 5 }, act);
    }
  }

  // The detail views and the main area's states in each theme.
  const openSeries = async (page) => {
    await waitForCovers(page);
    await page.locator('.shell-comic-card').nth(2).click();
    await page.waitForSelector('.issue-card');
  };
  const openFavourite = (title, done) => async (page) => {
    await page.evaluate((list) => localStorage.setItem('comic_favs_v2', JSON.stringify(list)), [
      { title: 'Blank Slate 001', link: 'blank-slate-001/', tags: [] },
      { title: 'Vanished Series', link: 'category/vanished-series/', tags: [] },
    ]);
    await page.reload();
    await page.waitForSelector(LIVE_SHELL);
    await page.locator('.shell-sidebar').getByRole('button', { name: 'Favourites' }).click();
    await page.locator('.shell-comic-card', { hasText: title }).click();
    await page.waitForSelector(done);
  };
  const views = [
    ['views/series', openSeries],
    ['views/reader', async (page) => {
      await openSeries(page);
      await page.locator('.issue-card').first().click();
      await page.waitForSelector(firstPagePainted);
    }],
    ['states/busy', async (page) => {
      await waitForCovers(page);
      held = (url) => url.startsWith(`${site.url}category/`);
      await page.locator('.shell-comic-card').nth(2).click();
      await page.waitForSelector('.app-busy-overlay');
    }],
    ['states/empty', openFavourite('Blank Slate 001', '.main-scroll .muted')],
    ['states/error', openFavourite('Vanished Series', '.main-scroll .error')],
  ];
  // The focus ring where it is hardest to see: on the accent dots in pure white with the palest
  // accent, and on an issue row in pure black.
  const tabTo = async (page, selector) => {
    for (let i = 0; i < 60; i++) {
      if (await page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return;
      await page.keyboard.press('Tab');
    }
    throw new Error(`Tab never reached ${selector}`);
  };
  await shoot('focus/settings-pure-white', { theme: 'pureWhite', accent: 2 }, async (page) => {
    await page.getByRole('button', { name: 'Settings' }).click();
    await tabTo(page, '.shell-accent-dot-active');
  });
  await shoot('focus/series-pure-black', { theme: 'pureBlack', accent: 4 }, async (page) => {
    await openSeries(page);
    await page.mouse.move(0, 0);
    await tabTo(page, '.issue-card[data-index="1"]');
  });

  for (const [name, act] of views) {
    for (const [themeName, theme] of themes) {
      await shoot(`${name}-${themeName}`, { theme, accent: 5 }, act);
    }
  }
} finally {
  await browser.close();
  server.close();
  await site.close();
  rmSync(work, { recursive: true, force: true });
}
