// The typical road in a plain browser: first start, then a series, an issue, back, and the
// continue list that survives a restart.
import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { catalogue } from '../site/catalogue.mjs';
import { pageFetches, pageRequests, until } from '../shared/fixture-site.mjs';
import { FIRST_PAGES_SHOWN } from '../shared/reading-position.mjs';
import { localStorageOf, newProfile, textsOf, journeyEnvironment } from './journey-harness.mjs';

const RED = 'rgb(224, 48, 48)';
const SOFT_DARK_BG = 'rgb(17, 17, 19)';

describe('the typical road (chromium, browser mode)', () => {
  const env = journeyEnvironment();
  beforeEach(() => {
    env.site.release();
    env.site.clearLog();
  });

  it('first start: banner, hint, loading line, then exactly 8 cards in soft dark with red', async () => {
    const profile = await newProfile(env.browser, env.server.origin);
    try {
      env.site.hold((path) => path === '/');
      const page = await profile.open();
      await page.getByRole('main').getByText('Loading latest from 127.0.0.1…', { exact: true }).waitFor();
      assert.equal(await page.locator('.shell-home-hero h1').textContent(), 'Welcome back');
      assert.equal(
        await page.locator('.shell-home-empty').textContent(),
        'Open an issue to build your continue list (up to 5).',
      );
      assert.equal(await page.locator('.shell-comic-card').count(), 0);

      env.site.release();
      await page.locator('.shell-catalog-status').waitFor({ state: 'detached' });
      assert.deepEqual(
        await textsOf(page, '.shell-comic-card .shell-comic-title'),
        catalogue.slice(0, 8).map((series) => series.title),
      );
      assert.deepEqual(env.site.paths((p) => p === '/'), ['/'], 'the front page is fetched once');

      const look = await page.evaluate(() => ({
        theme: document.querySelector('.app-shell').getAttribute('data-theme'),
        page: getComputedStyle(document.documentElement).backgroundColor,
        activeNav: getComputedStyle(document.querySelector('.shell-nav-item.active')).color,
        activeText: document.querySelector('.shell-nav-item.active').textContent,
      }));
      assert.deepEqual(look, { theme: 'default', page: SOFT_DARK_BG, activeNav: RED, activeText: 'Home' });
      // The pair read at start is written back once, here into local storage alone.
      const stored = await until(async () => {
        const all = await localStorageOf(page);
        return all.themeId ? all : null;
      }, 'the preferences to be written back');
      assert.equal(stored.accentIndex, '0');
      assert.equal(stored.themeId, 'default');
      assert.deepEqual(profile.dialogs, []);
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      await profile.close();
    }
  });

  it('read: series, issue (pages 1 to 3 only), back without a fetch, continue list after a restart', async () => {
    const series = catalogue[0];
    const issue = series.issues[0]; // the oldest issue, 12 pages, listed last
    const seriesPath = `/category/${series.slug}/`;
    const profile = await newProfile(env.browser, env.server.origin);
    try {
      let page = await profile.open();
      await page.locator('.shell-comic-card', { hasText: series.title }).click();
      await page.locator('.series-title').waitFor();
      assert.equal(await page.locator('.series-title').textContent(), series.title);
      assert.equal(await page.locator('.series-kicker').textContent(), `${series.issues.length} issues`);
      assert.deepEqual(
        await textsOf(page, '.issue-card-title'),
        [...series.issues].reverse().map((i) => i.title),
        'issues in the site order, newest first',
      );

      // The cover lookup of the reading record waits, so the list is seen before its cover.
      env.site.clearLog();
      env.site.hold((path) => path === seriesPath);
      await page.locator('.issue-card', { hasText: issue.title }).click();
      await page.locator('.reader-page').first().waitFor();
      assert.equal(await page.locator('.reader-title').textContent(), issue.title);
      assert.equal(await page.locator('.reader-sub').textContent(), `${issue.pages} pages · vertical scroll`);
      assert.equal(await page.locator('.reader-page').count(), issue.pages);
      await page.waitForFunction(`(() => {${FIRST_PAGES_SHOWN}})()`);
      await until(() => env.site.waiting === 1, 'the cover lookup of the record');
      await page.waitForTimeout(500);
      assert.deepEqual(pageRequests(env.site.paths(), issue.slug).sort((a, b) => a - b), [1, 2, 3]);

      const before = env.site.log().length;
      await page.getByRole('button', { name: '← Back' }).click();
      await page.locator('.series-title').waitFor();
      assert.equal(await page.locator('.issue-card').count(), series.issues.length);
      await page.waitForTimeout(300);
      assert.deepEqual(pageFetches(env.site.paths().slice(before)), [], 'back fetches no page');

      await page.locator('.shell-nav-item', { hasText: 'Home' }).click();
      const firstContinue = page.locator('.shell-home-continue .shell-comic-card').first();
      await firstContinue.waitFor();
      assert.equal(await firstContinue.locator('.shell-comic-title').textContent(), series.title);
      assert.equal(await firstContinue.locator('.shell-comic-meta').textContent(), `${issue.title} · Continue reading`);
      assert.equal(
        await firstContinue.locator('.shell-cover-fallback').textContent(),
        series.title.slice(0, 18).toUpperCase(),
      );
      env.site.release();
      const cover = await until(
        () => firstContinue.locator('img').getAttribute('src', { timeout: 100 }).catch(() => null),
        'the continue card to gain its cover',
      );
      assert.equal(cover, `${env.site.url}images/cover/${series.slug}.svg`);

      const raw = (await localStorageOf(page)).inkvoyage_continue_v1;
      assert.equal(raw, JSON.stringify(JSON.parse(raw)), 'the local copy is compact');
      const [entry, ...rest] = JSON.parse(raw);
      assert.deepEqual(rest, []);
      assert.equal(entry.slug, `category/${series.slug}/`);
      assert.equal(entry.title, series.title);
      assert.equal(entry.lastIssueTitle, issue.title);
      assert.equal(entry.img, cover);

      // Restart: a new page of the same profile starts from local storage.
      await page.close();
      page = await profile.open();
      const again = page.locator('.shell-home-continue .shell-comic-card');
      await again.first().waitFor();
      assert.equal(await again.count(), 1);
      assert.equal(await again.first().locator('.shell-comic-title').textContent(), series.title);
      assert.equal(await again.first().locator('img').getAttribute('src'), cover);
      assert.deepEqual(profile.dialogs, []);
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      await profile.close();
    }
  });
});
