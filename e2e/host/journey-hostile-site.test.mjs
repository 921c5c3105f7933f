// A hostile or broken catalogue site against the running app: redirects built to lead the host's
// HTTP client elsewhere (listeners on another port, on 127.0.0.2 and on [::1] count every
// connection), a page far larger than any real one, and the temporary files a killed save left.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';
import { inApp } from './app.mjs';
import { countingListener } from '../shared/counting-listener.mjs';
import { fixtureSite } from '../shared/fixture-site.mjs';

const raw = (head) => `raw=${Buffer.from(`${head}Content-Length: 0\r\nConnection: close\r\n\r\n`, 'latin1').toString('base64url')}`;
const refused = (url) => ({ ok: false, error: `url not allowed on the configured scope: ${url}` });

describe('a hostile site (app window)', () => {
  let site;
  let listeners;

  before(async () => {
    site = await fixtureSite();
    const sitePort = Number(new URL(site.url).port);
    listeners = [await countingListener('127.0.0.1', 0), await countingListener('127.0.0.2', sitePort), await countingListener('::1', sitePort)];
  });
  after(async () => {
    for (const l of listeners ?? []) await l.close();
    await site?.stop();
  });
  beforeEach(() => site.clearLog());

  it('redirects meant to leave the site never reach another port, address or [::1]', async (t) => {
    const [other, secondAddress, ipv6] = listeners;
    assert.ok(other.port && secondAddress.port, `listeners: ${other.unavailable ?? ''} ${secondAddress.unavailable ?? ''}`);
    if (ipv6.port === null) t.diagnostic(`[::1] cannot be bound on this machine (${ipv6.unavailable}): no IPv6 listener`);
    const port = new URL(site.url).port;
    const away = `https://127.0.0.1:${other.port}/x`;
    const cases = [
      ['an empty Location before one that leaves', raw(`HTTP/1.1 302 Found\r\nLocation:\r\nLocation: ${away}\r\n`), refused(away), 1],
      ['a Location of spaces first', raw(`HTTP/1.1 302 Found\r\nLocation:    \r\nLocation: ${away}\r\n`), refused(away), 1],
      ['a 304 that names a Location', raw(`HTTP/1.1 304 Not Modified\r\nLocation: ${away}\r\n`), { ok: true, status: 304 }, 1],
      [
        'a chain that leaves at its last hop',
        `redirect=3&${raw(`HTTP/1.1 307 Temporary Redirect\r\nLocation: https://127.0.0.2:${port}/x\r\n`)}`,
        refused(`https://127.0.0.2:${port}/x`),
        4,
      ],
      ['another name for the site', raw(`HTTP/1.1 302 Found\r\nLocation: https://localhost:${port}/x\r\n`), refused(`https://localhost:${port}/x`), 1],
      ['the IPv6 loopback', raw(`HTTP/1.1 301 Moved Permanently\r\nLocation: https://[::1]:${port}/x\r\n`), refused(`https://[::1]:${port}/x`), 1],
    ];
    await inApp('hostile-redirects', async (app) => {
      for (const [name, query, expected, visits] of cases) {
        site.clearLog();
        const url = `${site.url}hostile?${query}`;
        const fetched = await app.invoke('http_fetch', { method: 'GET', url, headers: [], connectTimeout: 25000 });
        assert.equal(fetched.ok, true, `${name}: ${JSON.stringify(fetched)}`);
        const sent = await app.invoke('http_send', { rid: fetched.value });
        const outcome = sent.ok ? { ok: true, status: sent.value.status } : sent;
        assert.deepEqual(outcome, expected, name);
        assert.equal(site.paths((p) => p.startsWith('/hostile')).length, visits, `${name}: requests the site saw`);
        const reached = listeners.filter((l) => l.connections > 0).map((l) => `${l.host}:${l.port}`);
        assert.deepEqual(reached, [], `${name}: no connection elsewhere`);
      }
    });
  });

  it('a 50 MB page fails with the size message, and the app goes on answering', async () => {
    const huge = { title: 'Huge Series', link: 'category/distant-legion-1999/?size=52428800' };
    await inApp('huge-page', async (app) => {
      await app.run('localStorage.setItem("comic_favs_v2", arguments[0])', JSON.stringify([huge]));
      await app.restart();
      await app.click('.shell-nav-item', 'Favourites');
      await app.click('.shell-comic-card', huge.title);
      await app.element('.main-scroll .error');
      assert.equal(
        await app.text('.main-scroll .error'),
        `error reading a body larger than 8 MiB for url (${site.url}${huge.link})`,
      );
      await app.click('.main-scroll button', '← Back');
      await app.click('.shell-nav-item', 'Home');
      await app.element('.shell-comic-card', 'Distant Legion');
    });
  });

  it('the next start removes the temporary files killed saves left, and nothing else', async () => {
    const ended = spawnSync('true').pid;
    const leftovers = [`.continue-reading.json.${ended}-0a1b2c3d4e.tmp`, `.preferences.json.${ended}-zzzzzzzzzz.tmp`];
    const kept = ['notes.tmp', `.continue-reading.json.${ended}-short.tmp`, 'continue-reading.json'];
    const seed = (folders) => {
      mkdirSync(folders.appConfig, { recursive: true });
      for (const name of [...leftovers, ...kept]) writeFileSync(join(folders.appConfig, name), '[]');
    };
    await inApp(
      'interrupted-saves',
      async (app) => {
        for (const name of leftovers) assert.equal(existsSync(join(app.folders.appConfig, name)), false, name);
        for (const name of kept) assert.equal(existsSync(join(app.folders.appConfig, name)), true, name);
        assert.ok(readdirSync(app.folders.appConfig).every((name) => !leftovers.includes(name)));
      },
      { seed },
    );
  });
});
