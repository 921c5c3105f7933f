// Searching in the app window: hits, covers one by one, a newer search winning, chips.
import { after, before, beforeEach, describe, it } from 'node:test';
import { inApp } from './app.mjs';
import { fixtureSite } from '../shared/fixture-site.mjs';
import { searchJourney } from '../shared/journeys.mjs';

describe('search (app window)', () => {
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

  it('hits, covers one by one, a second search drops the first, chips and the count line', async () => {
    await inApp('search', (app) => searchJourney(app, site), { site });
  });
});
