// The window under X, seen through the X server: title and sizes, moving it from a press on the
// page, the web view's background on screen (window-journeys.mjs; Wayland walks the same).
import { describe, it } from 'node:test';
import { inApp } from './app.mjs';
import { backgroundJourney, dragJourney, sizeJourney } from './window-journeys.mjs';
import { x11Desk } from './x11-desk.mjs';

describe('the window (X11)', () => {
  it('is titled Inkvoyage, opens at 1180x780 and stops shrinking at 880x560', async () => {
    await inApp('window-size-x11', (app) => sizeJourney(app, x11Desk));
  });

  it('moves with the pointer from a press on the page, and never without one', async () => {
    await inApp('window-drag-x11', (app) => dragJourney(app, x11Desk));
  });

  it('shows the web view background colour where the page draws nothing', async () => {
    await inApp('window-background-x11', (app) => backgroundJourney(app, x11Desk));
  });
});
