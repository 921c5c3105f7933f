// Ctrl+Q, the desktop's Quit, pressed on the app window through the X server as a person would:
// the app ends exactly as when its window is closed, with status 0 and its cookie jar written.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { binaryPath } from './app.mjs';
import { fixtureSite, until } from '../shared/fixture-site.mjs';
import { Session, startDriver } from './webdriver.mjs';

const INVOKE = `
  const [cmd, args] = arguments;
  const done = arguments[arguments.length - 1];
  window.__INKVOYAGE__.invoke(cmd, args).then(
    (value) => done({ ok: true, value }),
    (error) => done({ ok: false, error: error instanceof Error ? error.message : String(error) }));`;

function xdotool(...args) {
  const run = spawnSync('xdotool', args, { encoding: 'utf8', timeout: 15000 });
  assert.equal(run.status, 0, `xdotool ${args.join(' ')}: ${run.stderr}`);
  return run.stdout.trim();
}

describe('quit from the keyboard (app window)', () => {
  let site;
  before(async () => {
    site = await fixtureSite();
  });
  after(async () => {
    await site?.stop();
  });

  it('Ctrl+Q ends the app with status 0 after writing the cookie jar', async () => {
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

      const window = xdotool('search', '--onlyvisible', '--name', '^Inkvoyage$').split('\n')[0];
      xdotool('windowfocus', '--sync', window);
      xdotool('key', '--clearmodifiers', 'ctrl+q');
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
  });
});
