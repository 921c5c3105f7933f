// Ctrl+Q, the desktop's Quit, pressed on the app window through the X server as a person would:
// the app ends exactly as when its window is closed, with status 0 and its cookie jar written.
import { after, before, describe, it } from 'node:test';
import { fixtureSite } from '../shared/fixture-site.mjs';
import { quitJourney } from './window-journeys.mjs';
import { x11Desk } from './x11-desk.mjs';

describe('quit from the keyboard (app window)', () => {
  let site;
  before(async () => {
    site = await fixtureSite();
  });
  after(async () => {
    await site?.stop();
  });

  it('Ctrl+Q ends the app with status 0 after writing the cookie jar', async () => {
    await quitJourney(site, x11Desk);
  });
});
