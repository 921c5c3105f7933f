// What the interface's page may load in a plain browser: the content security policy in force, and
// an issue whose images point into the user's own machine, or redirect there over plain http,
// reaches none of it. (An https hop is the browser's to refuse or not: see docs/security.md.)
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { fetchesFromPage, scriptPolicyJourney } from '../shared/content-policy-journey.mjs';
import { countingListener } from '../shared/counting-listener.mjs';
import { redirectedImagesJourney, strayImagesJourney, strayListeners } from '../shared/stray-images-journey.mjs';
import { journeyEnvironment, newProfile, screenOf } from './journey-harness.mjs';

describe('page content (chromium, browser mode)', () => {
  const env = journeyEnvironment();
  let profile;
  let listeners;
  before(async () => {
    listeners = await strayListeners(env.site);
  });
  after(async () => {
    for (const listener of Object.values(listeners ?? {})) await listener.close();
  });
  beforeEach(async () => {
    env.site.clearLog();
    profile = await newProfile(env.browser, env.server.origin);
  });
  const screen = async () => screenOf(await profile.open(), profile);

  it('refuses an inline script and a script from elsewhere', async () => {
    try {
      await scriptPolicyJourney(await screen(), env.site);
    } finally {
      await profile.close();
    }
  });

  it('lets the page fetch from the catalogue site but not from another port of the machine', async () => {
    const elsewhere = await countingListener('127.0.0.1');
    const redirected = (scheme) =>
      `${env.site.url}_echo?location=${encodeURIComponent(`${scheme}://127.0.0.1:${elsewhere.port}/`)}`;
    try {
      const outcome = await fetchesFromPage(await screen(), [
        `${env.site.url}_echo?connect-probe`,
        `https://127.0.0.1:${elsewhere.port}/`,
        `http://127.0.0.1:${elsewhere.port}/`,
        // the catalogue's answer redirects there: the policy holds at the second hop too
        redirected('https'),
        redirected('http'),
      ]);
      assert.deepEqual(outcome, ['answered', 'refused', 'refused', 'refused', 'refused']);
      assert.equal(elsewhere.connections, 0);
    } finally {
      await elsewhere.close();
      await profile.close();
    }
  });

  it('an issue whose images name the machine loads only the catalogue images, over https', async () => {
    try {
      await strayImagesJourney(await screen(), env.site, listeners);
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      await profile.close();
    }
  });

  it('catalogue images that redirect into the machine over http reach none of it', async () => {
    const listener = await countingListener('127.0.0.1');
    try {
      await redirectedImagesJourney(await screen(), env.site, listener, ['http']);
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      await listener.close();
      await profile.close();
    }
  });
});
