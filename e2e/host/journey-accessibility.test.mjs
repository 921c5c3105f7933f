// Accessibility in the app window: axe over every screen in every theme, and the reading road
// with the keyboard alone.
import { after, before, beforeEach, describe, it } from 'node:test';
import { axeJourney, keyboardJourney, themeFadeJourney } from '../shared/accessibility-journeys.mjs';
import { inApp } from './app.mjs';
import { fixtureSite } from '../shared/fixture-site.mjs';

describe('accessibility (app window)', () => {
  let site;

  before(async () => {
    site = await fixtureSite();
  });
  after(async () => {
    await site?.stop();
  });
  beforeEach(() => {
    site.release();
    site.clearLog();
  });

  it('axe finds nothing but the listed fixed-colour contrast on any screen in any theme', async () => {
    await inApp('axe', (app) => axeJourney(app, site), { site });
  });

  it('keyboard only: search, a series, an issue read to its end, back, back, with focus where it belongs', async () => {
    await inApp('keyboard', (app) => keyboardJourney(app), { site });
  });

  it('a theme pick fades the sidebar and the main area with the shell', async () => {
    await inApp('theme-fade', (app) => themeFadeJourney(app), { site });
  });
});
