// Failures in a plain browser: the site down, a missing series, an issue without pages, and
// hostile scraped text.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { hostileJourney, noImagesJourney, notFoundJourney, siteDownJourney } from '../host/journeys.mjs';
import { fixtureSite, launchChromium, newProfile, screenOf, serveDist } from './journey-harness.mjs';

describe('failures (chromium, browser mode)', () => {
  let site;
  let server;
  let browser;
  let profile;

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
  beforeEach(async () => {
    await site.start();
    site.clearLog();
    profile = await newProfile(browser, server.origin);
  });
  const screen = async () => screenOf(await profile.open(), profile);
  const done = () => profile.close();

  it('the site down: Home shows "Network Error", and the rows once it is back', async () => {
    try {
      await site.stop();
      await siteDownJourney(await screen(), site, 'Network Error');
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      await done();
    }
  });

  it('a series that answers 404 shows the reader error state, whose back returns to the tab', async () => {
    try {
      await notFoundJourney(await screen(), site, 'Request failed with status code 404');
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      await done();
    }
  });

  it('an issue without page images shows "No page images found for this issue." and records nothing', async () => {
    try {
      await noImagesJourney(await screen(), site);
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      await done();
    }
  });

  it('markup and javascript: addresses in scraped text show as text and run nothing', async () => {
    try {
      await hostileJourney(await screen());
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      await done();
    }
  });
});
