// Failures in the app window: the site down, a missing series, an issue without pages, hostile
// scraped text, and page requests outside the request scope.
import { after, before, beforeEach, describe, it } from 'node:test';
import { inApp } from './app.mjs';
import { fixtureSite } from '../shared/fixture-site.mjs';
import { hostileJourney, noImagesJourney, notFoundJourney, scopeJourney, siteDownJourney } from '../shared/journeys.mjs';

describe('failures (app window)', () => {
  let site;

  before(async () => {
    site = await fixtureSite();
  });
  after(async () => {
    await site?.stop();
  });
  beforeEach(async () => {
    await site.start();
    site.clearLog();
  });

  it('the site down: Home shows the connection failure, and the rows once it is back', async () => {
    await site.stop();
    await inApp('site-down', (app) => siteDownJourney(app, site, `error sending request for url (${site.url})`));
  });

  it('a series that answers 404 shows the reader error state, whose back returns to the tab', async () => {
    await inApp('not-found', (app) => notFoundJourney(app, site, 'HTTP 404 Not Found'));
  });

  it('an issue without page images shows "No page images found for this issue." and records nothing', async () => {
    await inApp('no-images', (app) => noImagesJourney(app, site));
  });

  it('markup and javascript: addresses in scraped text show as text and run nothing', async () => {
    await inApp('hostile', (app) => hostileJourney(app));
  });

  it('a page request to another host or over plain http fails with the scope message and never reaches the site', async () => {
    await inApp('scope', (app) => scopeJourney(app, site));
  });
});
