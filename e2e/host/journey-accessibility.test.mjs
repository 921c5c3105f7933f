// Accessibility in the app window: axe over every screen in every theme, and the reading road
// with the keyboard alone.
import { after, before, beforeEach, describe, it } from 'node:test';
import { axeJourney, keyboardJourney, themeFadeJourney } from '../shared/accessibility-journeys.mjs';
import { launchApp } from './app.mjs';
import { fixtureSite } from '../shared/fixture-site.mjs';

describe('accessibility (app window)', () => {
  let site;
  let app;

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
  async function finish(name) {
    site.release();
    await app?.screenshot(name).catch(() => {});
    await app?.close();
    app = undefined;
  }

  it('axe finds nothing but the listed fixed-colour contrast on any screen in any theme', async () => {
    try {
      app = await launchApp();
      await axeJourney(app, site);
    } finally {
      await finish('axe');
    }
  });

  it('keyboard only: search, a series, an issue read to its end, back, back, with focus where it belongs', async () => {
    try {
      app = await launchApp();
      await keyboardJourney(app);
    } finally {
      await finish('keyboard');
    }
  });

  it('a theme pick fades the sidebar and the main area with the shell', async () => {
    try {
      app = await launchApp();
      await themeFadeJourney(app);
    } finally {
      await finish('theme-fade');
    }
  });
});
