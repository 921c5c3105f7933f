// Searching in a plain browser: hits, covers one by one, a newer search winning, chips.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { searchJourney } from '../host/journeys.mjs';
import { fixtureSite, launchChromium, newProfile, screenOf, serveDist } from './journey-harness.mjs';

describe('search (chromium, browser mode)', () => {
  let site;
  let server;
  let browser;

  before(async () => {
    site = await fixtureSite();
    server = await serveDist();
    browser = await launchChromium();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    await site?.stop();
  });
  beforeEach(() => {
    site.release();
    site.clearLog();
  });

  it('hits, covers one by one, a second search drops the first, chips and the count line', async () => {
    const profile = await newProfile(browser, server.origin);
    try {
      await searchJourney(screenOf(await profile.open(), profile), site);
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      site.release();
      await profile.close();
    }
  });
});
