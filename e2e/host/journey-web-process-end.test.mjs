// The app window when its web process ends under it, as the kernel's memory killer or a crash would
// end it: the window answers again within seconds, at the same place (Home, a series, the reader at
// its page), says so once, and keeps what the user did just before. A page that keeps ending its
// process stops being reloaded until the user asks. The network process may end too.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { after, before, describe, it } from 'node:test';
import { launchApp } from './app.mjs';
import { fixtureSite, until } from '../shared/fixture-site.mjs';
import { FIRST_PAGES_SHOWN, READING_POSITION } from '../shared/reading-position.mjs';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const RELOADED = 'The page stopped unexpectedly and was loaded again; you are back where you were.';
const SAID = `return document.querySelector('[role="status"]')?.textContent.trim() ?? ''`;
const ACTIVE_TAB = `return document.querySelector('.shell-nav-item[aria-current="page"]')?.textContent.trim() ?? null`;
// Long enough for the interface to have handed the host its newest place.
const PLACE_SETTLES_MS = 600;

/** Ends the app's web process as the memory killer would; answers when the old one is gone. */
async function endWebProcess(app) {
  const ended = app.webProcesses();
  assert.ok(ended.length > 0, 'the app has a web process');
  for (const pid of ended) process.kill(pid, 'SIGKILL');
  await until(() => app.webProcesses().every((pid) => !ended.includes(pid)), 'the web process to end');
  return ended;
}

async function openForty(app) {
  await app.click('.shell-nav-item', 'Search');
  await app.type('.shell-search-input', 'winks');
  await app.pressEnter('.shell-search-input');
  await app.click('.shell-comics-grid .shell-comic-card', 'Forty Winks');
  await app.element('.series-title', 'Forty Winks');
}

function xdotool(...args) {
  const run = spawnSync('xdotool', args, { encoding: 'utf8', timeout: 15000 });
  assert.equal(run.status, 0, `xdotool ${args.join(' ')}: ${run.stderr}`);
  return run.stdout.trim();
}

describe('when the web process ends (app window)', () => {
  let site;
  const recoveries = [];
  before(async () => {
    site = await fixtureSite();
  });
  after(async () => {
    await site?.stop();
    if (recoveries.length) console.log(`# recovery, kill → shell answering again: ${recoveries.join(', ')} ms`);
  });

  async function withApp(journey, options = {}) {
    const app = await launchApp({ attach: true, ...options });
    try {
      return await journey(app);
    } finally {
      await app.screenshot('web-process-end').catch(() => {});
      await app.close();
    }
  }

  it('comes back at Home, says so once, and loads Home again', () =>
    withApp(async (app) => {
      await app.element('.shell-comic-card');
      const webProcess = app.webProcesses();
      await sleep(PLACE_SETTLES_MS);
      await endWebProcess(app);
      recoveries.push(await app.reattach());
      assert.notDeepEqual(app.webProcesses(), webProcess, 'a new web process draws the window');
      assert.equal(await app.run(ACTIVE_TAB), 'Home');
      await app.waitFor(`${SAID} === arguments[0]`, 'the reload to be announced', 15000, RELOADED);
      await app.element('.shell-comic-card');
      assert.match(app.output(), /the web process crashed; loading the page again/);
    }));

  it('comes back in the series that was open, its tab chosen, and "← Back" leads to that tab', () =>
    withApp(async (app) => {
      await openForty(app);
      await sleep(PLACE_SETTLES_MS);
      await endWebProcess(app);
      recoveries.push(await app.reattach());
      await app.element('.series-title', 'Forty Winks');
      assert.equal(await app.run(ACTIVE_TAB), 'Search');
      await app.waitFor(`${SAID} === arguments[0]`, 'the reload to be announced', 15000, RELOADED);
      await app.click('.series-back');
      // The search the series was found by is run again.
      await app.element('.shell-comics-grid .shell-comic-card', 'Forty Winks');
      assert.equal(await app.run('return document.querySelector(".shell-search-input").value'), 'winks');
    }));

  it('comes back in the reader at the page being read, with its series behind "← Back"', () =>
    withApp(async (app) => {
      await openForty(app);
      await app.click('.issue-card', 'Forty Winks 001');
      await app.element('.reader-title', 'Forty Winks 001');
      await app.waitFor(FIRST_PAGES_SHOWN, 'the first pages');
      // Page 5 in the middle of the view, a third of the way down, as a reader scrolling would.
      await app.run(`const scroller = document.querySelector('.reader-scroll');
        const frame = document.querySelectorAll('.reader-page-inner')[4];
        const area = scroller.getBoundingClientRect();
        const box = frame.getBoundingClientRect();
        scroller.scrollTo({ top: box.top - area.top + scroller.scrollTop + box.height / 3 - scroller.clientHeight / 2, behavior: 'instant' });`);
      await app.waitFor('return document.querySelectorAll(".reader-page-inner")[4].hasAttribute("data-painted")', 'page 5');
      const reading = await app.run(READING_POSITION);
      assert.equal(reading.page, 5);
      await sleep(PLACE_SETTLES_MS);

      await endWebProcess(app);
      recoveries.push(await app.reattach());
      await app.element('.reader-title', 'Forty Winks 001');
      await app.waitFor('return document.querySelectorAll(".reader-page-inner")[4].hasAttribute("data-painted")', 'page 5 again');
      const back = await app.run(READING_POSITION);
      assert.equal(back?.page, 5, `the reader is back at page 5: ${JSON.stringify(back)}`);
      assert.equal(await app.run('return document.activeElement?.classList.contains("reader-scroll")'), true);
      await app.waitFor(`${SAID} === arguments[0]`, 'the reload to be announced', 15000, RELOADED);
      await app.click('.reader-back');
      await app.element('.series-title', 'Forty Winks');
    }));

  it('keeps a favourite, an accent, a theme and a reading record made just before the end', () =>
    withApp(async (app) => {
      await openForty(app);
      await app.click('.issue-card', 'Forty Winks 001');
      await app.element('.reader-title', 'Forty Winks 001');
      await app.waitFor(FIRST_PAGES_SHOWN, 'the first pages');
      await until(() => /Forty Winks 001/.test(app.document('continue-reading.json') ?? ''), 'the reading record');
      await app.click('.reader-back');
      await app.click('.series-save');
      await app.waitFor('return document.querySelector(".series-save").getAttribute("aria-pressed") === "true"', 'saved');
      await app.click('.shell-nav-item', 'Settings');
      await app.click('.shell-theme-btn', 'Pure white');
      // The accent last, and the end at once after it.
      const accent = await app.element('.shell-accent-dot:nth-of-type(4)');
      await app.session.click(accent);
      const before = await app.localStorage();
      assert.equal(before.accentIndex, '3');
      await endWebProcess(app);

      await app.reattach();
      const kept = await app.localStorage();
      assert.equal(kept.comic_favs_v2, before.comic_favs_v2, 'the favourite is in local storage');
      assert.match(kept.comic_favs_v2, /forty-winks/);
      assert.equal(kept.accentIndex, '3', 'the accent is in local storage');
      assert.equal(kept.themeId, 'pureWhite', 'the theme is in local storage');
      const preferences = JSON.parse(app.document('preferences.json'));
      assert.equal(preferences.accentIndex, 3);
      assert.equal(preferences.theme, 'pureWhite');
      assert.match(app.document('continue-reading.json'), /Forty Winks 001/);
      assert.equal(await app.run(ACTIVE_TAB), 'Settings');
      assert.equal(await app.run('return document.querySelector(".app-shell").getAttribute("data-theme")'), 'pure-white');
    }));

  it('stops reloading a page that keeps ending, shows why, and its button brings the app back', () =>
    withApp(async (app) => {
      await app.element('.shell-comic-card');
      await sleep(PLACE_SETTLES_MS);
      for (let end = 1; end <= 2; end++) {
        await endWebProcess(app);
        await app.reattach();
      }
      await endWebProcess(app);
      await sleep(3000);
      assert.deepEqual(app.webProcesses(), [], 'no web process is started again by itself');
      assert.match(app.output(), /it keeps ending, so the page waits for the user/);

      const window = xdotool('search', '--onlyvisible', '--name', '^Inkvoyage$').split('\n')[0];
      xdotool('windowfocus', '--sync', window);
      xdotool('key', '--clearmodifiers', 'Return');
      recoveries.push(await app.reattach());
      await app.element('.shell-comic-card');
      await app.waitFor(`${SAID} === arguments[0]`, 'the reload to be announced', 15000, RELOADED);
    }));

  it('loads pages and images again after the network process ends, in the same page', () =>
    withApp(async (app) => {
      await app.element('.shell-comic-card');
      const webProcess = app.webProcesses();
      const ended = app.networkProcesses();
      assert.ok(ended.length > 0, 'the app has a network process');
      for (const pid of ended) process.kill(pid, 'SIGKILL');
      await until(() => app.networkProcesses().every((pid) => !ended.includes(pid)), 'the network process to end');
      // The driver's session ends with it; the page itself goes on.
      await app.reattach();
      assert.deepEqual(app.webProcesses(), webProcess, 'the page was not loaded again');
      assert.notEqual(await app.run(SAID), RELOADED);
      await openForty(app);
      await app.click('.issue-card', 'Forty Winks 001');
      await app.element('.reader-title', 'Forty Winks 001');
      await app.waitFor(FIRST_PAGES_SHOWN, 'the first pages, through a new network process');
      assert.equal(app.networkProcesses().length, 1);
    }));
});
