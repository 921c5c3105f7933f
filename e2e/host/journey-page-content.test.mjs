// What the app's page may load: the content security policy in force, the engine's own refusal of
// any load into the user's machine or network (images added past the interface's checks, and the
// second hop of a catalogue image that redirects there), and an issue whose images point there
// reaching none of it.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { inApp } from './app.mjs';
import { fixtureSite } from '../shared/fixture-site.mjs';
import { fetchesFromPage, imagesFromPage, scriptPolicyJourney } from '../shared/content-policy-journey.mjs';
import { countingListener } from '../shared/counting-listener.mjs';
import {
  assertNoConnections,
  bypassedImageJourney,
  redirectedImagesJourney,
  strayImagesJourney,
  strayListeners,
} from '../shared/stray-images-journey.mjs';

describe('page content (app window)', () => {
  let site;
  let listeners;

  before(async () => {
    site = await fixtureSite();
    listeners = await strayListeners(site);
  });
  after(async () => {
    for (const listener of Object.values(listeners ?? {})) await listener.close();
    await site?.stop();
  });
  beforeEach(() => site.clearLog());

  it('refuses an inline script, a script from elsewhere and any request from the page', async () => {
    await inApp('content-policy', async (app) => {
      await scriptPolicyJourney(app, site);
      // The host's HTTP client fetches the pages; the page itself reaches only its own files.
      const outcome = await fetchesFromPage(app, [`${site.url}_echo?connect-probe`]);
      assert.deepEqual(outcome, ['refused']);
      assert.deepEqual(site.paths((path) => path.includes('connect-probe')), []);
    });
  });

  it('the engine refuses images on the machine and its network, whoever adds them, before connecting', async (t) => {
    const { other, ipv6 } = listeners;
    if (ipv6.port === null) t.diagnostic(`[::1] cannot be bound here (${ipv6.unavailable}): no IPv6 listener`);
    const port = new URL(site.url).port;
    const refused = [
      `http://127.0.0.1:${other.port}/a.jpg`,
      `https://127.0.0.1:${other.port}/a.jpg`,
      `https://0x7f.0.0.1:${other.port}/hex.jpg`,
      `https://2130706433:${other.port}/decimal.jpg`,
      `https://localhost:${other.port}/name.jpg`,
      `https://LocalHost.:${other.port}/dot.jpg`,
      `https://user@127.0.0.1:${port}/userinfo.jpg`,
      `https://127.0.0.2:${port}/second.jpg`,
      `https://0.0.0.0:${other.port}/any.jpg`,
      `https://[::1]:${port}/ipv6.jpg`,
      `https://[::ffff:127.0.0.1]:${other.port}/mapped.jpg`,
    ];
    const own = `${site.url}images/page/forty-winks-001/3.svg`;
    await inApp('private-network-images', async (app) => {
      const outcome = await imagesFromPage(app, [own, ...refused]);
      assert.deepEqual(outcome, ['loaded', ...refused.map(() => 'failed')]);
    });
    assertNoConnections(listeners);
    assert.deepEqual(site.paths((path) => path.startsWith('/images/page/') || path.endsWith('.jpg')), [
      '/images/page/forty-winks-001/3.svg',
    ]);
  });

  it('an issue whose images name the machine loads only the catalogue images, over https', async () => {
    await inApp('stray-images', (app) => strayImagesJourney(app, site, listeners));
  });

  it('catalogue images that redirect into the machine, over https and http, reach none of it', async () => {
    const listener = await countingListener('127.0.0.1');
    const hops = ['https', 'http'];
    try {
      await inApp('redirected-images', async (app) => {
        await redirectedImagesJourney(app, site, listener, hops);
        await bypassedImageJourney(app, listener, hops);
      });
    } finally {
      await listener.close();
    }
  });
});
