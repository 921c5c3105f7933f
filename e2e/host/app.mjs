// The real app for the host journeys: the test build's binary, started by WebKitWebDriver with
// the automation flag, in per-user folders of its own (empty at the first start), restartable
// with the same folders, and a few helpers that act and look as a person would.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { buildDir, until } from '../shared/fixture-site.mjs';
import { LIVE_SHELL_SCRIPT } from '../shared/live-shell.mjs';
import { descendants, freePort, keys, Session, startDriver } from './webdriver.mjs';

export const artifactsDir = join(import.meta.dirname, 'artifacts');
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

export function binaryPath() {
  const binary = join(buildDir(), 'host', 'inkvoyage');
  if (!existsSync(binary)) throw new Error(`no app binary at ${binary}: build the test configuration first`);
  return binary;
}

const INVOKE = `
  const [cmd, args] = arguments;
  const done = arguments[arguments.length - 1];
  window.__INKVOYAGE__.invoke(cmd, args).then(
    (value) => done({ ok: true, value: value === undefined ? null : value }),
    (error) => done({ ok: false, error: error instanceof Error ? error.message : String(error) }));`;

// Finds the first element matching a selector whose text contains the given text (any text
// when none is given) and that is displayed.
const FIND = `
  const [selector, text] = arguments;
  for (const element of document.querySelectorAll(selector)) {
    if (text !== null && !element.textContent.includes(text)) continue;
    if (element.getClientRects().length === 0) continue;
    return element;
  }
  return null;`;

/**
 * Runs `journey(app)` in a freshly started app; however it ends, keeps a screenshot named `name`
 * and closes the app. With `site`, the site's held requests are let go first, so nothing the app
 * waits for keeps it from closing. The other options are `launchApp`'s.
 */
export async function inApp(name, journey, { site, ...launch } = {}) {
  const app = await launchApp(launch);
  try {
    return await journey(app);
  } finally {
    site?.release();
    await app.screenshot(name).catch(() => {});
    await app.close();
  }
}

/**
 * Starts the app with empty per-user folders. `seed(folders)` may write files into them first;
 * `env` adds variables to the app's environment; `startTimeoutMs` is how long the shell may take
 * to appear. The returned object is the running app; `close()` ends it and removes the folders.
 *
 * A session ends with the web process it drove. With `attach`, the journey starts the app itself
 * (its inspector server on a free port) and each session attaches to it, so `reattach()` can
 * drive the same window again once its page has been loaded anew; `output()` is what the app
 * wrote to its standard error. `restart` is not available then.
 */
export async function launchApp({ seed, env: extraEnv = {}, startTimeoutMs = 15000, attach = false } = {}) {
  const binary = binaryPath();
  const home = mkdtempSync(join(tmpdir(), 'inkvoyage-journey-'));
  const folders = {
    home,
    config: join(home, 'config'),
    cache: join(home, 'cache'),
    data: join(home, 'data'),
  };
  folders.appConfig = join(folders.config, 'io.github.inkvoyage');
  for (const dir of [folders.config, folders.cache, folders.data]) mkdirSync(dir, { recursive: true });
  if (seed) seed(folders);
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: folders.config,
    XDG_CACHE_HOME: folders.cache,
    XDG_DATA_HOME: folders.data,
    ...extraEnv,
  };
  // One driver per app: the app inherits the driver's environment, so the folders are its own.
  let attached = null;
  let stderr = '';
  if (attach) {
    const target = `127.0.0.1:${await freePort()}`;
    const child = spawn(binary, ['--automation'], {
      env: { ...env, WEBKIT_INSPECTOR_SERVER: target },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    child.stderr.setEncoding('utf8').on('data', (text) => (stderr += text));
    attached = { child, target };
  }
  const driver = await startDriver({ env, target: attached?.target });
  let session = null;

  const root = () => attached?.child.pid ?? driver.pid;
  const isApp = (pid) => {
    try {
      return readlinkSync(`/proc/${pid}/exe`) === binary;
    } catch {
      return false;
    }
  };
  const appPids = () => (attached ? [attached.child.pid] : descendants(driver.pid)).filter(isApp);
  /** The app's helper processes whose program ends with `name`. */
  const helpers = (name) =>
    descendants(root()).filter((pid) => {
      try {
        return readlinkSync(`/proc/${pid}/exe`).endsWith(`/${name}`);
      } catch {
        return false;
      }
    });

  const shellReady = () => session.execute(LIVE_SHELL_SCRIPT);

  async function start() {
    if (attached) {
      // The app opens its inspector server a moment after it starts.
      session = await until(
        () => Session.create(driver.base, {}).catch(() => null),
        'a session on the app',
        startTimeoutMs,
      ).catch((error) => {
        throw new Error(`${error.message}; the app wrote: ${stderr}`);
      });
    } else {
      session = await Session.create(driver.base, {
        'webkitgtk:browserOptions': { binary, args: ['--automation'] },
      });
    }
    await until(shellReady, 'the live app shell', startTimeoutMs);
  }

  const app = {
    host: true,
    folders,
    /** The running app's processes: its own and the web view's helpers (web, network). */
    processes: () => (attached ? [attached.child.pid, ...descendants(attached.child.pid)] : descendants(driver.pid)),
    /** The web view's web processes and network processes now running. */
    webProcesses: () => helpers('WebKitWebProcess'),
    networkProcesses: () => helpers('WebKitNetworkProcess'),
    /** What an attached app wrote to its standard error so far. */
    output: () => stderr,
    /**
     * A new session on the same window, once its page answers again with the shell drawn: the
     * one before ended with the web process it drove. Answers how long it took, ms.
     */
    async reattach(timeoutMs = 15000) {
      if (!attached) throw new Error('reattach needs an app launched with attach');
      const began = Date.now();
      await session?.delete().catch(() => {});
      session = null;
      await until(
        async () => {
          session ??= await Session.create(driver.base, {}).catch(() => null);
          if (!session) return false;
          if (await shellReady().catch(() => false)) return true;
          // Attached to the page before it was loaded again: the driver holds one session at a time.
          await session.delete().catch(() => {});
          session = null;
          return false;
        },
        'the window to answer again',
        timeoutMs,
      );
      return Date.now() - began;
    },
    /** The resident memory of the app's web processes, MiB. */
    webProcessRss() {
      let kib = 0;
      for (const pid of app.processes()) {
        try {
          if (!readlinkSync(`/proc/${pid}/exe`).endsWith('/WebKitWebProcess')) continue;
          kib += Number(/^VmRSS:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
        } catch {
          // ended meanwhile
        }
      }
      return kib / 1024;
    },
    /** Sets the window's outer size, as a person dragging its corner would. */
    resize(width, height) {
      return session.call('POST', '/window/rect', { width, height });
    },
    get session() {
      return session;
    },

    /** Polls a script (a function body returning a value) until its value is truthy. */
    waitFor(script, what, timeoutMs = 15000, ...args) {
      return until(() => session.execute(script, ...args), what, timeoutMs);
    },
    run(script, ...args) {
      return session.execute(script, ...args);
    },
    /** A bridge call made from the page: `{ ok, value }` or `{ ok: false, error }`. */
    invoke(cmd, args = {}) {
      return session.executeAsync(INVOKE, cmd, args);
    },
    /** Waits for a displayed element matching `selector` (holding `text`, when given). */
    element(selector, text = null, timeoutMs = 15000) {
      return until(() => session.execute(FIND, selector, text), `${selector} ${text ?? ''}`, timeoutMs);
    },
    async click(selector, text = null) {
      const element = await app.element(selector, text);
      // The driver does not scroll nested scroll areas by itself; a person would scroll first.
      await session.execute('arguments[0].scrollIntoView({ block: "center", behavior: "instant" })', element);
      await session.click(element);
    },
    async type(selector, text) {
      await session.sendKeys(await app.element(selector), text);
    },
    /** Empties an input as a person would (select all, delete), so the page sees the edit. */
    async clear(selector) {
      await session.sendKeys(await app.element(selector), `${keys.control}a${keys.control}${keys.backspace}`);
    },
    async pressEnter(selector) {
      await session.sendKeys(await app.element(selector), keys.enter);
    },
    texts(selector) {
      return session.execute(
        'return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent)',
        selector,
      );
    },
    text(selector) {
      return session.execute('return document.querySelector(arguments[0])?.textContent ?? null', selector);
    },
    count(selector) {
      return session.execute('return document.querySelectorAll(arguments[0]).length', selector);
    },
    localStorage() {
      return session.execute('return Object.fromEntries(Object.entries(localStorage))');
    },
    /** A document in the app's configuration folder, or null when it does not exist. */
    document(name) {
      const file = join(folders.appConfig, name);
      return existsSync(file) ? readFileSync(file, 'utf8') : null;
    },
    /** An alert the page raised, if any (none should ever be). */
    alertText() {
      return session.alertText();
    },
    /** Dialogs open now, as the browser journeys list them (none should ever be). */
    async dialogs() {
      const text = await session.alertText();
      return text === null ? [] : [text];
    },
    /** Saves a screenshot of the window under e2e/host/artifacts and returns the PNG. */
    async screenshot(name) {
      // The driver's screenshot waits for the web view's next frame, which an idle page under
      // Xvfb never draws: flicker one nearly transparent pixel in the corner for two seconds.
      await session.execute(`
        const dot = document.createElement('div');
        dot.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;background:#000;opacity:0.01';
        document.body.appendChild(dot);
        let n = 0;
        const timer = setInterval(() => {
          dot.style.opacity = n++ % 2 ? '0.01' : '0.02';
          if (n > 40) { clearInterval(timer); dot.remove(); }
        }, 50);`);
      const png = await session.screenshot();
      mkdirSync(artifactsDir, { recursive: true });
      writeFileSync(join(artifactsDir, `${name}.png`), png);
      return png;
    },
    /** Closes the window as a person would and waits for the program to end. */
    async quit() {
      if (!session && !attached) return;
      await session?.call('DELETE', '/window').catch(() => {});
      await until(() => appPids().length === 0, 'the app to exit', 10000).catch(() => {});
      await session?.delete().catch(() => {});
      session = null;
      for (const pid of appPids()) {
        try {
          process.kill(pid, 'SIGKILL');
        } catch {
          // already gone
        }
      }
    },
    /** Quits and starts the app again with the same folders; `between()` runs while it is down. */
    async restart(between) {
      if (attached) throw new Error('an attached app cannot be restarted');
      await app.quit();
      await sleep(100);
      if (between) await between();
      await start();
    },
    async close() {
      await app.quit().catch(() => {});
      await driver.stop();
      // The web view's helper processes may still be writing their storage for a moment.
      try {
        rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
      } catch {
        // a leftover temporary folder is no reason to fail a journey
      }
    },
  };

  try {
    await start();
  } catch (error) {
    await app.close();
    throw error;
  }
  return app;
}
