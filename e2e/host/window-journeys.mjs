// The window checks both display servers walk (X11 under Xvfb, Wayland under a headless sway),
// seen from outside the app through a `desk` (x11-desk.mjs, wayland/sway-desk.mjs): the window's
// title and frame, its minimum size, moving it from a press on the page, the web view's
// background colour on screen, and Quit from the keyboard.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { binaryPath } from './app.mjs';
import { until } from '../shared/fixture-site.mjs';
import { Session, startDriver } from './webdriver.mjs';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const INVOKE = `
  const [cmd, args] = arguments;
  const done = arguments[arguments.length - 1];
  window.__INKVOYAGE__.invoke(cmd, args).then(
    (value) => done({ ok: true, value }),
    (error) => done({ ok: false, error: error instanceof Error ? error.message : String(error) }));`;

const inner = (app) => app.run('return [window.innerWidth, window.innerHeight]');

/** The window as the display server shows it, once it has settled at `width` × `height`. */
async function settledWindow(desk, width, height) {
  await until(() => {
    const frame = desk.window();
    return frame.width === width && frame.height === height;
  }, `the window at ${width}x${height} on ${desk.name}`, 5000).catch(() => {});
  return desk.window();
}

/** Title "Inkvoyage", 1180 × 780 at first, never smaller than 880 × 560. */
export async function sizeJourney(app, desk) {
  const first = await settledWindow(desk, 1180, 780);
  assert.deepEqual([first.title, first.width, first.height], ['Inkvoyage', 1180, 780]);
  assert.deepEqual(await inner(app), [1180, 780]);
  await app.resize(400, 300);
  const shrunk = await settledWindow(desk, 880, 560);
  assert.deepEqual([shrunk.width, shrunk.height], [880, 560], 'the display server holds the minimum size');
  assert.deepEqual(await inner(app), [880, 560]);
  await app.resize(1180, 780);
  await settledWindow(desk, 1180, 780);
}

/**
 * Where on the screen a person would press to move the window: the middle of the Home heading,
 * which does nothing when pressed.
 */
async function pressSpot(app, desk) {
  const [x, y] = await app.run(`const r = document.querySelector('.shell-home-hero h1').getBoundingClientRect();
    return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]`);
  const frame = desk.window();
  return [frame.x + x, frame.y + y];
}

/**
 * A press on the page asks the host to move the window, as the title strip does on a press: the
 * window follows the pointer while the press is held, and only then. Without a press held the
 * host refuses and the window stays where it is; after a move the page still gets its presses.
 */
export async function dragJourney(app, desk) {
  await app.element('.shell-home-hero h1');
  // Every primary press on the page asks for a move, and its answer is kept.
  await app.run(`window.__moves = [];
    document.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      window.__INKVOYAGE__.invoke('window_start_dragging').then(
        () => window.__moves.push('moved'), (error) => window.__moves.push(error.message));
    }, true);`);
  const answers = () => app.run('return window.__moves.splice(0)');
  const at = () => {
    const { x, y } = desk.window();
    return [x, y];
  };
  const stays = async (where, what) => {
    await sleep(300);
    assert.deepEqual(at(), where, what);
  };
  /** Presses, waits for the page's move, drags by (dx, dy) in ten steps and lets go. */
  const drag = async (dx, dy) => {
    const before = at();
    const [x, y] = await pressSpot(app, desk);
    await desk.pointerTo(x, y);
    await desk.pointerDown();
    const answer = await until(async () => (await answers())[0], 'the answer to the move');
    assert.equal(answer, 'moved');
    for (let step = 1; step <= 10; step++) await desk.pointerTo(x + (dx * step) / 10, y + (dy * step) / 10);
    await desk.pointerUp();
    const want = [before[0] + dx, before[1] + dy];
    await until(() => JSON.stringify(at()) === JSON.stringify(want), 'the window to follow', 5000).catch(() => {});
    assert.deepEqual(at(), want, `the window moved by ${dx}, ${dy} with the pointer`);
    await desk.pointerTo(x + dx + 200, y + dy + 150);
    await stays(want, 'the move ended with the release');
    return want;
  };

  const moved = await drag(150, 100);

  const refused = await app.invoke('window_start_dragging');
  assert.deepEqual(refused, { ok: false, error: 'window_start_dragging: no pointer press to move the window from' });
  await desk.pointerTo(400, 300);
  await stays(moved, 'no press, no move');

  // A click: the page's own ask may come before or after the release, one asked for after it
  // moves nothing.
  const [x, y] = await pressSpot(app, desk);
  await desk.pointerTo(x, y);
  await desk.pointerDown();
  await desk.pointerUp();
  await until(async () => (await answers()).length === 1, 'the page to see the press');
  assert.equal((await app.invoke('window_start_dragging')).ok, false, 'a press let go moves nothing');
  await desk.pointerTo(x + 120, y + 80);
  await stays(moved, 'a click moves nothing');

  await drag(-100, -60);
}

/**
 * The web view's background colour is what the screen shows where the page draws nothing, and
 * the window's own colour is accepted. (GTK 3 draws the window's colour nowhere the web view
 * covers, so that one has nothing to see.)
 */
export async function backgroundJourney(app, desk) {
  await app.element('.shell-home-hero h1');
  const middle = () => {
    const frame = desk.window();
    return desk.screenshot().pixel(frame.x + Math.round(frame.width / 2), frame.y + Math.round(frame.height / 2));
  };
  const shows = async (colour, what) => {
    const want = JSON.stringify(colour);
    await until(() => JSON.stringify(middle()) === want, what, 5000).catch(() => {});
    assert.deepEqual(middle(), colour, what);
  };
  await shows([17, 17, 19], 'the soft dark page');
  const windowColour = await app.invoke('window_set_background_color', { color: [12, 34, 56, 255] });
  assert.deepEqual(windowColour, { ok: true, value: null });
  await app.run('document.documentElement.style.display = "none"');
  for (const colour of [[200, 60, 30], [20, 90, 160]]) {
    const answer = await app.invoke('webview_set_background_color', { color: [...colour, 255] });
    assert.deepEqual(answer, { ok: true, value: null });
    await shows(colour, `the web view painted rgb(${colour})`);
  }
  await app.run('document.documentElement.style.display = ""');
}

/**
 * Ctrl+Q, the desktop's Quit, pressed on the app window as a person would: the app ends exactly
 * as when its window is closed, with status 0 and its cookie jar written.
 */
export async function quitJourney(site, desk) {
  const home = mkdtempSync(join(tmpdir(), 'inkvoyage-quit-'));
  const cache = join(home, 'cache');
  for (const dir of ['config', 'cache', 'data']) mkdirSync(join(home, dir));
  const jar = join(cache, 'io.github.inkvoyage', '.cookies');
  const statusFile = join(home, 'exit-status');
  // The driver starts the program itself; this wrapper records how the program ended.
  const wrapper = join(home, 'inkvoyage-wrapper.sh');
  writeFileSync(wrapper, `#!/bin/sh\n"${binaryPath()}" "$@"\necho $? > "${statusFile}"\n`);
  chmodSync(wrapper, 0o755);
  const driver = await startDriver({
    env: {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: join(home, 'config'),
      XDG_CACHE_HOME: cache,
      XDG_DATA_HOME: join(home, 'data'),
    },
  });
  let session;
  try {
    session = await Session.create(driver.base, {
      'webkitgtk:browserOptions': { binary: wrapper, args: ['--automation'] },
    });
    await until(() => session.execute('return !!document.querySelector(".app-shell")'), 'the app shell');

    // A cookie from the site: the jar is written as it arrives and again when the app ends.
    const url = `${site.url}_echo?cookie=${encodeURIComponent('session=quit-check')}`;
    const fetched = await session.executeAsync(INVOKE, 'http_fetch', { method: 'GET', url, headers: [], connectTimeout: 25000 });
    assert.equal(fetched.ok, true, JSON.stringify(fetched));
    const sent = await session.executeAsync(INVOKE, 'http_send', { rid: fetched.value });
    assert.equal(sent.ok, true, JSON.stringify(sent));
    await until(() => existsSync(jar), 'the cookie to reach the jar');
    rmSync(jar);

    await desk.pressQuit();
    const status = await until(
      () => (existsSync(statusFile) ? readFileSync(statusFile, 'utf8').trim() : ''),
      'the app to end',
    );
    assert.equal(status, '0');
    assert.match(readFileSync(jar, 'utf8'), /\tsession\tquit-check$/m, 'the jar is written on the way out');
  } finally {
    await session?.delete().catch(() => {});
    await driver.stop();
    rmSync(home, { recursive: true, force: true });
  }
}
