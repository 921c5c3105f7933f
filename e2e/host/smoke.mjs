#!/usr/bin/env node
// Host smoke test: drives the real program through WebKitWebDriver under the current X display,
// with empty per-user folders, and checks the window, the served document, the bridge, the
// documents on disk, a foreign frame without a bridge, and a clean exit when the window closes.
//
//   node e2e/host/smoke.mjs --binary build/test/host/inkvoyage [--driver /usr/bin/WebKitWebDriver]
//                           [--artifacts e2e/host/artifacts]

import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, existsSync, rmSync, chmodSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createServer } from 'node:net';
import assert from 'node:assert/strict';

function option(name, fallback) {
  const index = process.argv.indexOf(name);
  return index > 0 && index + 1 < process.argv.length ? process.argv[index + 1] : fallback;
}

const binary = resolve(option('--binary', 'build/test/host/inkvoyage'));
const driverPath = option('--driver', '/usr/bin/WebKitWebDriver');
const artifacts = resolve(option('--artifacts', 'e2e/host/artifacts'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function freePort() {
  return new Promise((res, rej) => {
    const server = createServer();
    server.on('error', rej);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => res(port));
    });
  });
}

async function waitFor(check, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

const home = mkdtempSync(join(tmpdir(), 'inkvoyage-smoke-'));
const xdg = {
  XDG_CONFIG_HOME: join(home, 'config'),
  XDG_CACHE_HOME: join(home, 'cache'),
  XDG_DATA_HOME: join(home, 'data'),
};
const configDir = join(xdg.XDG_CONFIG_HOME, 'io.github.inkvoyage');
const statusFile = join(home, 'exit-status');
// The driver starts the program itself; this wrapper records how the program ended.
const wrapper = join(home, 'inkvoyage-wrapper.sh');
writeFileSync(
  wrapper,
  `#!/bin/sh\n"${binary}" "$@"\necho $? > "${statusFile}"\n`,
);
chmodSync(wrapper, 0o755);

const port = await freePort();
const driver = spawn(driverPath, [`--port=${port}`], {
  env: { ...process.env, ...xdg, HOME: home },
  stdio: ['ignore', 'inherit', 'inherit'],
});
const base = `http://127.0.0.1:${port}`;

async function call(method, path, body) {
  const response = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(20000),
  });
  const data = await response.json();
  if (!response.ok) {
    throw new Error(`${method} ${path}: ${response.status} ${JSON.stringify(data.value)}`);
  }
  return data.value;
}

let session;
const failures = [];
async function check(name, body) {
  try {
    await body();
    console.log(`ok   ${name}`);
  } catch (error) {
    failures.push(name);
    console.log(`FAIL ${name}\n     ${error.stack ?? error}`);
  }
}

try {
  await waitFor(
    () => fetch(`${base}/status`).then((r) => r.ok, () => false),
    'WebKitWebDriver',
  );
  // A program that ends at start-up would leave the session request waiting forever.
  let watcher;
  const ended = new Promise((_, reject) => {
    watcher = setInterval(() => {
      const status = existsSync(statusFile) && readFileSync(statusFile, 'utf8').trim();
      if (status) reject(new Error(`the program ended with status ${status} before the session started`));
    }, 100);
  });
  const created = await Promise.race([
    call('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { binary: wrapper, args: ['--automation'] },
        },
      },
    }),
    ended,
  ]).finally(() => clearInterval(watcher));
  ended.catch(() => {});
  session = `/session/${created.sessionId}`;
  const run = (script, args = []) => call('POST', `${session}/execute/sync`, { script, args });
  const runAsync = (script, args = []) => call('POST', `${session}/execute/async`, { script, args });

  await check('the interface document is served from the internal origin', async () => {
    await waitFor(async () => (await run('return document.readyState')) === 'complete', 'load');
    assert.equal(await call('GET', `${session}/url`), 'inkvoyage://app/');
    assert.equal(await call('GET', `${session}/title`), 'Inkvoyage');
    assert.equal(await run('return location.origin'), 'inkvoyage://app');
    assert.equal(await run('return !!document.getElementById("root")'), true);
    const probe = await runAsync(`
      const done = arguments[arguments.length - 1];
      Promise.all(['/', '/index.html', '/no-such-file.js'].map((p) =>
        fetch(p).then((r) => [r.status, r.headers.get('content-type')])))
        .then(done, (e) => done(String(e)));`);
    assert.deepEqual(probe, [
      [200, 'text/html'],
      [200, 'text/html'],
      [404, 'text/plain'],
    ]);
  });

  await check('the window opens at 1180x780 and stops shrinking at 880x560', async () => {
    const inner = await run('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual(inner, [1180, 780]);
    await call('POST', `${session}/window/rect`, { width: 400, height: 300 });
    await sleep(300);
    const shrunk = await run('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual(shrunk, [880, 560]);
    await call('POST', `${session}/window/rect`, { width: 1180, height: 780 });
  });

  await check('a bridge round trip answers the documents', async () => {
    const invoke = `
      const [cmd, args] = arguments;
      const done = arguments[arguments.length - 1];
      window.__INKVOYAGE__.invoke(cmd, args).then(
        (value) => done({ ok: true, value: value === undefined ? '(undefined)' : value }),
        (error) => done({ ok: false, error: error instanceof Error ? error.message : String(error) }));`;
    // The interface writes its preferences back once at start, so only the reading list is
    // still missing here; a load must not create it.
    assert.deepEqual(await runAsync(invoke, ['load_continue_reading', {}]), { ok: true, value: '[]' });
    assert.equal(existsSync(join(configDir, 'continue-reading.json')), false);
    const stored = join(configDir, 'preferences.json');
    const expected = existsSync(stored) ? readFileSync(stored, 'utf8') : '{}';
    assert.deepEqual(await runAsync(invoke, ['load_app_preferences', {}]), { ok: true, value: expected });
    const text = '{\n  "themeId": "pureBlack",\n  "accentIndex": 2\n}';
    assert.equal((await runAsync(invoke, ['save_app_preferences', { json: text }])).ok, true);
    assert.equal(readFileSync(join(configDir, 'preferences.json'), 'utf8'), text);
    assert.deepEqual(await runAsync(invoke, ['load_app_preferences', {}]), { ok: true, value: text });
    const refused = await runAsync(invoke, ['save_continue_reading', {}]);
    assert.equal(refused.ok, false);
    assert.match(refused.error, /json/);
    assert.match(refused.error, /save_continue_reading/);
    assert.equal(existsSync(join(configDir, 'continue-reading.json')), false);
    const unknown = await runAsync(invoke, ['no_such_command', {}]);
    assert.deepEqual(unknown, { ok: false, error: 'unknown command: no_such_command' });
    const theme = await runAsync(invoke, ['window_set_theme', { theme: 'dark' }]);
    assert.equal(theme.ok, true);
    assert.equal(await run('return matchMedia("(prefers-color-scheme: dark)").matches'), true);
    const color = await runAsync(invoke, ['webview_set_background_color', { color: [0, 0, 0, 255] }]);
    assert.equal(color.ok, true);
  });

  await check('a foreign frame gets no bridge', async () => {
    // The interface's content security policy lets no frame load in it at all...
    const refused = await runAsync(`
      const done = arguments[arguments.length - 1];
      document.addEventListener('securitypolicyviolation', (event) => done(event.effectiveDirective), { once: true });
      const frame = document.createElement('iframe');
      frame.src = 'data:text/html,<p>foreign</p>';
      document.body.appendChild(frame);`);
    assert.match(refused, /^(frame|child)-src$/);
    assert.equal(await run('return typeof window.webkit?.messageHandlers?.inkvoyage'), 'undefined');
    // ...and a document of another origin, shown in the view itself, gets no bridge either.
    const bridgeSeen = 'return [typeof window.__INKVOYAGE__, typeof window.webkit?.messageHandlers?.inkvoyage].join()';
    await call('POST', `${session}/url`, { url: 'data:text/html,<p>foreign</p>' });
    assert.equal(await run('return location.protocol'), 'data:');
    assert.equal(await run(bridgeSeen), 'undefined,undefined');
    await call('POST', `${session}/url`, { url: 'inkvoyage://app/' });
    await waitFor(async () => (await run('return document.readyState')) === 'complete', 'the interface again');
    assert.equal(await run(bridgeSeen), 'object,undefined', 'the interface has its bridge back');
  });

  await check('a screenshot of the window is saved', async () => {
    // The X screen as the user would see it (the driver's own screenshot stalls on this view).
    mkdirSync(artifacts, { recursive: true });
    const target = join(artifacts, 'smoke.png');
    rmSync(target, { force: true });
    const grab = spawnSync('import', ['-window', 'root', target], { timeout: 20000 });
    assert.equal(grab.status, 0, String(grab.stderr));
    assert.ok(statSync(target).size > 1000);
  });

  await check('closing the window ends the program with status 0', async () => {
    await call('DELETE', `${session}/window`).catch(() => {});
    const status = await waitFor(
      () => (existsSync(statusFile) ? readFileSync(statusFile, 'utf8').trim() : ''),
      'the program to exit',
    );
    assert.equal(status, '0');
  });
} catch (error) {
  failures.push('session');
  console.log(`FAIL ${error.stack ?? error}`);
} finally {
  if (session) await call('DELETE', session).catch(() => {});
  driver.kill('SIGTERM');
  rmSync(home, { recursive: true, force: true });
}

if (failures.length) {
  console.log(`${failures.length} smoke check(s) failed`);
  process.exit(1);
}
console.log('host smoke test passed');
