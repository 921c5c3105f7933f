// Searching in a plain browser: hits, covers one by one, a newer search winning, chips.
import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { searchJourney } from '../shared/journeys.mjs';
import { newProfile, screenOf, journeyEnvironment } from './journey-harness.mjs';

describe('search (chromium, browser mode)', () => {
  const env = journeyEnvironment();
  beforeEach(() => {
    env.site.release();
    env.site.clearLog();
  });

  it('hits, covers one by one, a second search drops the first, chips and the count line', async () => {
    const profile = await newProfile(env.browser, env.server.origin);
    try {
      await searchJourney(screenOf(await profile.open(), profile), env.site);
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      env.site.release();
      await profile.close();
    }
  });
});
