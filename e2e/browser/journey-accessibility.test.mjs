// Accessibility in a plain browser: axe over every screen in every theme, and the reading road
// with the keyboard alone.
import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { axeJourney, keyboardJourney } from '../shared/accessibility-journeys.mjs';
import { newProfile, screenOf, journeyEnvironment } from './journey-harness.mjs';

describe('accessibility (chromium, browser mode)', () => {
  const env = journeyEnvironment();
  beforeEach(() => {
    env.site.release();
    env.site.clearLog();
  });

  it('axe finds nothing but the listed fixed-colour contrast on any screen in any theme', async () => {
    const profile = await newProfile(env.browser, env.server.origin);
    try {
      await axeJourney(screenOf(await profile.open(), profile), env.site);
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      env.site.release();
      await profile.close();
    }
  });

  it('keyboard only: search, a series, an issue read to its end, back, back, with focus where it belongs', async () => {
    const profile = await newProfile(env.browser, env.server.origin);
    try {
      await keyboardJourney(screenOf(await profile.open(), profile));
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      await profile.close();
    }
  });
});
