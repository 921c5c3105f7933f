// Failures in a plain browser: the site down, a missing series, an issue without pages, and
// hostile scraped text.
import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { hostileJourney, noImagesJourney, notFoundJourney, siteDownJourney } from '../shared/journeys.mjs';
import { newProfile, screenOf, journeyEnvironment } from './journey-harness.mjs';

describe('failures (chromium, browser mode)', () => {
  const env = journeyEnvironment();
  let profile;
  beforeEach(async () => {
    await env.site.start();
    env.site.clearLog();
    profile = await newProfile(env.browser, env.server.origin);
  });
  const screen = async () => screenOf(await profile.open(), profile);
  const done = () => profile.close();

  it('the site down: Home shows "Network Error", and the rows once it is back', async () => {
    try {
      await env.site.stop();
      await siteDownJourney(await screen(), env.site, 'Network Error');
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      await done();
    }
  });

  it('a series that answers 404 shows the reader error state, whose back returns to the tab', async () => {
    try {
      await notFoundJourney(await screen(), env.site, 'Request failed with status code 404');
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      await done();
    }
  });

  it('an issue without page images shows "No page images found for this issue." and records nothing', async () => {
    try {
      await noImagesJourney(await screen(), env.site);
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
