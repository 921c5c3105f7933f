// The app behind a proxy set as a desktop sets it (https_proxy): Home and a series load through
// the proxy's tunnels, every tunnel leads to the catalogue site and nowhere else; with no_proxy
// covering the site, no tunnel is opened at all.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { inApp } from './app.mjs';
import { fixtureSite } from '../shared/fixture-site.mjs';
import { isPageFetch } from '../shared/journeys.mjs';
import { startConnectProxy } from '../site/connect-proxy.mjs';

// The proxy variables alone decide: the ones the test run may carry are replaced, and GLib is
// told to use the resolver that reads them rather than a desktop's own settings.
function proxyEnv(proxy, noProxy) {
  return {
    GIO_USE_PROXY_RESOLVER: 'libproxy',
    https_proxy: proxy.url,
    HTTPS_PROXY: proxy.url,
    http_proxy: '',
    HTTP_PROXY: '',
    all_proxy: '',
    ALL_PROXY: '',
    no_proxy: noProxy,
    NO_PROXY: noProxy,
  };
}

async function homeThenSeries(app, site) {
  await app.waitFor('return document.querySelectorAll(".shell-comic-card").length > 0', 'the Home rows');
  const title = await app.text('.shell-comic-card .shell-comic-title');
  await app.click('.shell-comic-card', title);
  await app.element('.series-title', title);
  const pages = site.paths(isPageFetch);
  assert.ok(pages.includes('/'), `Home was fetched: ${pages}`);
  assert.ok(pages.some((path) => path.startsWith('/category/')), `the series was fetched: ${pages}`);
}

describe('proxy (app window)', () => {
  let site;
  let proxy;

  before(async () => {
    site = await fixtureSite();
    proxy = await startConnectProxy();
  });
  after(async () => {
    await proxy?.close();
    await site?.stop();
  });
  beforeEach(() => {
    site.release();
    site.clearLog();
    proxy.clear();
  });

  it('loads Home and a series through the proxy, whose tunnels all lead to the site', async () => {
    await inApp('proxy', (app) => homeThenSeries(app, site), { site, env: proxyEnv(proxy, '') });
    const tunnels = proxy.tunnels();
    assert.ok(tunnels.length > 0, 'the app went through the proxy');
    assert.deepEqual([...new Set(tunnels)], [site.host]);
  });

  it('goes direct when no_proxy covers the site', async () => {
    await inApp('proxy-bypassed', (app) => homeThenSeries(app, site), {
      site,
      env: proxyEnv(proxy, 'localhost,127.0.0.1'),
    });
    assert.deepEqual(proxy.tunnels(), []);
  });
});
