// The user's own lists and look in a plain browser: favourites and settings across restarts.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { favouritesJourney, settingsJourney } from '../shared/journeys.mjs';
import { localStorageOf, newProfile, screenOf, journeyEnvironment } from './journey-harness.mjs';

// Notes the shell's theme and accent in the first frame that draws it: frame callbacks run just
// before their frame is drawn, and the shell is there from the document's own markup.
function recordFirstLook() {
  const look = () => {
    const shell = document.querySelector('.app-shell');
    if (!shell) {
      requestAnimationFrame(look);
      return;
    }
    window.__firstLook = { theme: shell.getAttribute('data-theme'), accent: shell.style.getPropertyValue('--accent') };
  };
  requestAnimationFrame(look);
}

describe('favourites and settings (chromium, browser mode)', () => {
  const env = journeyEnvironment();

  it('favourites: save two series, restart, filter by text and chip, remove one in its series view', async () => {
    const profile = await newProfile(env.browser, env.server.origin);
    try {
      await favouritesJourney(screenOf(await profile.open(), profile));
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      await profile.close();
    }
  });

  it('settings: Pure white and Pink recolour everything at once and are drawn from the first frame after a restart', async () => {
    const profile = await newProfile(env.browser, env.server.origin);
    try {
      const screen = screenOf(await profile.open(), profile);
      await settingsJourney(screen, {
        beforeRestart: () => profile.context.addInitScript(recordFirstLook),
        afterRestart: async () => {
          const stored = await localStorageOf(screen.page);
          assert.equal(stored.accentIndex, '6');
          assert.equal(stored.themeId, 'pureWhite');
          const first = await screen.page.evaluate(() => window.__firstLook);
          assert.equal(first.theme, 'pure-white');
          assert.equal(first.accent.toUpperCase(), '#FF4D99');
        },
      });
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      await profile.close();
    }
  });
});
