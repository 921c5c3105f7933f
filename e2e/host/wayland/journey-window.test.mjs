// The window under Wayland (the headless sway of `run`), seen through the compositor: title and
// sizes, moving it from a press on the page, the web view's background on screen, and Ctrl+Q.
import { after, before, describe, it } from 'node:test';
import { inApp } from '../app.mjs';
import { fixtureSite } from '../../shared/fixture-site.mjs';
import { backgroundJourney, dragJourney, quitJourney, sizeJourney } from '../window-journeys.mjs';
import { swayDesk } from './sway-desk.mjs';

describe('the window (Wayland)', () => {
  let desk;
  before(async () => {
    desk = await swayDesk();
  });
  after(() => desk?.close());

  it('is titled Inkvoyage, opens at 1180x780 and stops shrinking at 880x560', async () => {
    await inApp('window-size-wayland', (app) => sizeJourney(app, desk));
  });

  it('moves with the pointer from a press on the page, and never without one', async () => {
    await inApp('window-drag-wayland', (app) => dragJourney(app, desk));
  });

  it('shows the web view background colour where the page draws nothing', async () => {
    await inApp('window-background-wayland', (app) => backgroundJourney(app, desk));
  });

  it('Ctrl+Q ends the app with status 0 after writing the cookie jar', async () => {
    const site = await fixtureSite();
    try {
      await quitJourney(site, desk);
    } finally {
      await site.stop();
    }
  });
});
