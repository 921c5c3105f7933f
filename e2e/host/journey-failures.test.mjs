// Failures in the app window: the site down, a missing series, an issue without pages, hostile
// scraped text, and page requests outside the request scope.
import { after, before, beforeEach, describe, it } from 'node:test';
import { launchApp } from './app.mjs';
import { fixtureSite } from '../shared/fixture-site.mjs';
import { hostileJourney, noImagesJourney, notFoundJourney, scopeJourney, siteDownJourney } from '../shared/journeys.mjs';

describe('failures (app window)', () => {
  let site;
  let app;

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
  async function finish(name) {
    await app?.screenshot(name).catch(() => {});
    await app?.close();
    app = undefined;
  }

  it('the site down: Home shows the connection failure, and the rows once it is back', async () => {
    try {
      await site.stop();
      app = await launchApp();
      await siteDownJourney(app, site, `error sending request for url (${site.url})`);
    } finally {
      await finish('site-down');
    }
  });

  it('a series that answers 404 shows the reader error state, whose back returns to the tab', async () => {
    try {
      app = await launchApp();
      await notFoundJourney(app, site, 'HTTP 404 Not Found');
    } finally {
      await finish('not-found');
    }
  });

  it('an issue without page images shows "No page images found for this issue." and records nothing', async () => {
    try {
      app = await launchApp();
      await noImagesJourney(app, site);
    } finally {
      await finish('no-images');
    }
  });

  it('markup and javascript: addresses in scraped text show as text and run nothing', async () => {
    try {
      app = await launchApp();
      await hostileJourney(app);
    } finally {
      await finish('hostile');
    }
  });

  it('a page request to another host or over plain http fails with the scope message and never reaches the site', async () => {
    try {
      app = await launchApp();
      await scopeJourney(app, site);
    } finally {
      await finish('scope');
    }
  });
});
