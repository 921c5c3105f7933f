#!/usr/bin/env node
// Main-thread gaps while the two biggest real pages load and render: the 985-issue series page
// (captured, /category/batman/) and the 340 KB issue page (/batman-v1-annual-001/). A
// requestAnimationFrame loop records every frame; the figure is the longest time between two
// frames from the click until the view is drawn and 500 ms have passed; between the two, closing
// the series (back to Favourites) is measured on its own and the series opened again. Runs in
// Debian's chromium (the built dist/ over loopback, browser mode) and, with --app, in the app
// itself through WebKitWebDriver; both against the fixture site. "idle" is the same measure over a second in
// which nothing happens: the floor the machine's load sets. Several builds (--build, repeated)
// are measured in interleaved rounds, so a before/after comparison shares the machine's load.
//
//   node bench/page-gaps/run.mjs --build build/bench-before --build build/bench [--runs 5] [--app]
//
// Each build must be a test build (-DINKVOYAGE_TEST_BUILD=ON) for --app: the driver needs the
// automation flag and the fixture site's CA. See docs/performance.md for the build commands.
import { basename, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { LIVE_SHELL, LIVE_SHELL_SCRIPT } from '../../e2e/shared/live-shell.mjs';

const { values } = parseArgs({
  options: {
    build: { type: 'string', multiple: true, default: ['build/bench'] },
    runs: { type: 'string', default: '5' },
    app: { type: 'boolean', default: false },
  },
});
const builds = values.build.map((dir) => resolve(dir));
const runs = Number(values.runs);

const { fixtureSite, until } = await import('../../e2e/shared/fixture-site.mjs');
const { distDir, serveDist } = await import('../../e2e/browser/journey-harness.mjs');
const { launchChromium } = await import('../../e2e/browser/view-harness.mjs');
const { launchApp } = values.app ? await import('../../e2e/host/app.mjs') : {};

const favourites = JSON.stringify([{ title: 'Batman', link: 'category/batman/', tags: [] }]);
const issueTitle = 'v1 .Annual 001';
const settleMs = 500;

// Started in the page: records the time of every animation frame.
const RECORD = `
  if (!window.__frames) {
    window.__frames = [];
    const frame = () => { window.__frames.push(performance.now()); requestAnimationFrame(frame); };
    requestAnimationFrame(frame);
  }
  return performance.now();`;

// The longest time between two frames from `since` on, and how many frames took over 50 ms.
const GAPS = `
  const since = arguments[0];
  const frames = window.__frames;
  let longest = 0;
  let over = 0;
  for (let i = 1; i < frames.length; i++) {
    if (frames[i] < since) continue;
    const gap = frames[i] - Math.max(frames[i - 1], since);
    longest = Math.max(longest, gap);
    if (gap > 50) over++;
  }
  return { longest, over, frames: frames.filter((t) => t >= since).length };`;

const CLICK = `
  const [selector, text] = arguments;
  for (const element of document.querySelectorAll(selector)) {
    if (text !== null && !element.textContent.includes(text)) continue;
    element.scrollIntoView({ block: 'center', behavior: 'instant' });
    element.click();
    return true;
  }
  return false;`;

const COUNT = 'return document.querySelectorAll(arguments[0]).length;';

const steps = ['series', 'close', 'issue'];

/** One walk: open the series from Favourites, close it, open it again, then the issue; gaps of each step. */
async function walk(screen) {
  await screen.run(CLICK, '.shell-nav-item', 'Favourites');
  // Home's catalogue cards share the class: wait for the favourite itself.
  const FAVOURITE = `return [...document.querySelectorAll('.shell-comic-card')].some((c) => c.textContent.includes('Batman'));`;
  await until(() => screen.run(FAVOURITE), 'the favourite card');
  const result = {};
  const idleFrom = await screen.run(RECORD);
  await new Promise((r) => setTimeout(r, 1000));
  result.idle = await screen.run(GAPS, idleFrom);
  // "close" is the series view's removal on its own (back to Favourites), which opening the issue
  // also does before the reader lays out its pages.
  for (const [step, selector, text, done] of [
    ['series', '.shell-comic-card', 'Batman', ['.issue-card', 985]],
    ['close', '.series-back', null, ['.shell-comic-card', 1]],
    [null, '.shell-comic-card', 'Batman', ['.issue-card', 985]],
    ['issue', '.issue-card', issueTitle, ['.reader-page', 86]],
  ]) {
    const since = await screen.run(RECORD);
    if (!(await screen.run(CLICK, selector, text))) throw new Error(`nothing to click for ${step}`);
    await until(async () => (await screen.run(COUNT, done[0])) >= done[1], `the ${step ?? 'series'} view`, 30000);
    await new Promise((r) => setTimeout(r, settleMs));
    if (step) result[step] = await screen.run(GAPS, since);
  }
  return result;
}

function browserScreen(page) {
  return { run: (script, ...args) => page.evaluate(([body, list]) => new Function(body).apply(null, list), [script, args]) };
}

async function chromiumRun(browser, origin) {
  const context = await browser.newContext({ ignoreHTTPSErrors: true, viewport: { width: 1180, height: 780 } });
  try {
    // The captured pages' images live on the real image hosts; nothing leaves the machine.
    await context.route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => route.abort());
    await context.addInitScript((list) => localStorage.setItem('comic_favs_v2', list), favourites);
    const page = await context.newPage();
    await page.goto(origin);
    await page.waitForSelector(LIVE_SHELL);
    return await walk(browserScreen(page));
  } finally {
    await context.close();
  }
}

async function appRun() {
  const app = await launchApp();
  try {
    await app.run('localStorage.setItem("comic_favs_v2", arguments[0]); location.reload();', favourites);
    await app.waitFor(LIVE_SHELL_SCRIPT, 'the live shell');
    return await walk(app);
  } finally {
    await app.close();
  }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const mid = s.length >> 1;
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
};

// One build at a time: its fixture site (whose CA the build trusts) and its dist.
async function withBuild(dir, task) {
  process.env.INKVOYAGE_BUILD_DIR = dir;
  const site = await fixtureSite();
  const server = await serveDist(distDir());
  try {
    return await task(server.origin);
  } finally {
    await server.close();
    await site.stop();
  }
}

const browser = await launchChromium();
const results = [];
for (const dir of builds) {
  results.push({ name: `${basename(dir)}, chromium`, list: [], run: (origin) => chromiumRun(browser, origin), dir });
  if (values.app) results.push({ name: `${basename(dir)}, app`, list: [], run: () => appRun(), dir });
}
try {
  for (let i = 0; i < runs; i++) {
    for (const dir of builds) {
      await withBuild(dir, async (origin) => {
        for (const entry of results.filter((r) => r.dir === dir)) entry.list.push(await entry.run(origin));
      });
    }
    const line = results.map(({ name, list }) =>
      `${name} ${steps.map((step) => `${step} ${list.at(-1)[step].longest.toFixed(0)} ms`).join(', ')}`);
    console.error(`run ${i + 1}/${runs}: ${line.join('; ')}`);
  }
} finally {
  await browser.close();
}

const cell = (list, step) => {
  const gaps = list.map((r) => r[step].longest);
  const over = list.map((r) => r[step].over);
  return `${median(gaps).toFixed(0)} ms; ${Math.max(...gaps).toFixed(0)} ms (${median(over)})`;
};
console.log(`| longest gap between frames: median of ${runs}; worst (frames over 50 ms, median) | idle, 1 s | ` +
  '985-issue series page | closing it | 340 KB issue page |');
console.log('|---|---|---|---|---|');
for (const { name, list } of results) {
  console.log(`| ${name} | ${['idle', ...steps].map((step) => cell(list, step)).join(' | ')} |`);
}
