// The user's own lists and look in the app window: favourites and settings across restarts,
// with what lands on disk and what the window shows.
import assert from 'node:assert/strict';
import { readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { inApp } from './app.mjs';
import { fixtureSite, until } from '../shared/fixture-site.mjs';
import { favouritesJourney, settingsJourney } from '../shared/journeys.mjs';
import { decodePng } from '../shared/png.mjs';

describe('favourites and settings (app window)', () => {
  let site;

  before(async () => {
    site = await fixtureSite();
  });
  after(async () => {
    await site?.stop();
  });

  it('favourites: save two series, restart, filter by text and chip, remove one in its series view', async () => {
    await inApp('favourites', async (app) => {
      await favouritesJourney(app);
      // Favourites live in local storage alone: no document of theirs in the configuration folder.
      assert.deepEqual(readdirSync(app.folders.appConfig), ['preferences.json']);
    });
  });

  it('settings: Pure white and Pink recolour everything at once; after a restart the look, the window and the document follow', async () => {
    await inApp('settings', async (app) => {
      // Byte for byte: the document is written in one format, whoever writes it and when.
      const document = () => app.document('preferences.json');
      const chosen = '{\n  "accentIndex": 6,\n  "theme": "pureWhite"\n}';
        // Soft dark asks for the dark window theme once the preferences have been read.
        await app.waitFor('return matchMedia("(prefers-color-scheme: dark)").matches', 'the dark window theme', 5000);
        await settingsJourney(app, {
          beforeRestart: async () => {
            await until(() => document() === chosen, 'preferences.json to hold the choice');
            await app.waitFor('return matchMedia("(prefers-color-scheme: light)").matches', 'the light window theme', 5000);
          },
          // Without the document the look still comes back, from local storage, and the document
          // is written again at start.
          restart: () => app.restart(() => rmSync(join(app.folders.appConfig, 'preferences.json'))),
          afterRestart: async () => {
            const stored = await app.localStorage();
            assert.equal(stored.accentIndex, '6');
            assert.equal(stored.themeId, 'pureWhite');
            assert.equal(await until(document, 'preferences.json written at start'), chosen);
            // The window follows the theme: light, and painted white.
            await app.waitFor('return matchMedia("(prefers-color-scheme: light)").matches', 'the light window theme', 5000);
            const shot = decodePng(await app.screenshot('settings'));
            const main = await app.run(`const r = document.querySelector('.shell-page-header').getBoundingClientRect();
              return [Math.round(r.right - 20), Math.round(r.top + 4), devicePixelRatio]`);
            assert.deepEqual(shot.pixel(main[0] * main[2], main[1] * main[2]), [255, 255, 255]);
          },
        });
    });
  });
});
