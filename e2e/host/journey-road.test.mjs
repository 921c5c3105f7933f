// The typical road in the real app window: first start, then a series, an issue, back, and the
// continue list on disk and after a restart.
import assert from 'node:assert/strict';
import { after, before, beforeEach, describe, it } from 'node:test';
import { catalogue } from '../site/catalogue.mjs';
import { launchApp } from './app.mjs';
import { fixtureSite, pageFetches, pageRequests, until } from '../shared/fixture-site.mjs';
import { FIRST_PAGES_SHOWN } from '../shared/reading-position.mjs';

const RED = 'rgb(224, 48, 48)';
const SOFT_DARK_BG = 'rgb(17, 17, 19)';
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/** The continue list's local copy and document: compact and two-space forms of one array. */
function assertContinueForms(local, document) {
  assert.ok(local, 'the local copy exists');
  assert.ok(document, 'continue-reading.json exists');
  assert.equal(local, JSON.stringify(JSON.parse(local)), 'the local copy is compact');
  assert.equal(document, JSON.stringify(JSON.parse(document), null, 2), 'the document is indented by two spaces');
  assert.deepEqual(
    JSON.parse(document),
    JSON.parse(local),
    'both hold the same list',
  );
  return JSON.parse(document);
}

describe('the typical road (app window)', () => {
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
    if (!app) return;
    await app.screenshot(name).catch(() => {});
    await app.close();
    app = undefined;
  }

  it('first start: banner, hint, loading line, 8 cards, soft dark with red, preferences written', async () => {
    try {
      site.hold((path) => path === '/');
      app = await launchApp();
      await app.element('.shell-catalog-status', 'Loading latest from 127.0.0.1…');
      assert.equal(await app.text('.shell-home-hero h1'), 'Welcome back');
      assert.equal(await app.text('.shell-home-empty'), 'Open an issue to build your continue list (up to 5).');
      assert.equal(await app.count('.shell-comic-card'), 0);
      // Written right after start, whatever the catalogue does.
      const preferences = await until(() => app.document('preferences.json'), 'preferences.json');
      assert.equal(preferences, '{\n  "accentIndex": 0,\n  "theme": "default"\n}');

      site.release();
      await app.waitFor('return document.querySelectorAll(".shell-comic-card").length === 8', '8 cards');
      assert.equal(await app.count('.shell-catalog-status'), 0);
      assert.deepEqual(
        await app.texts('.shell-comic-card .shell-comic-title'),
        catalogue.slice(0, 8).map((series) => series.title),
      );
      assert.deepEqual(site.paths((p) => p === '/'), ['/'], 'the front page is fetched once');
      const look = await app.run(`return {
        theme: document.querySelector('.app-shell').getAttribute('data-theme'),
        page: getComputedStyle(document.documentElement).backgroundColor,
        activeNav: getComputedStyle(document.querySelector('.shell-nav-item.active')).color,
        windowDark: matchMedia('(prefers-color-scheme: dark)').matches,
      }`);
      assert.deepEqual(look, { theme: 'default', page: SOFT_DARK_BG, activeNav: RED, windowDark: true });
      assert.equal(await app.alertText(), null);
    } finally {
      await finish('first-start');
    }
  });

  it('read: series, issue (pages 1 to 3 only), back without a fetch, continue list on disk and after a restart', async () => {
    const series = catalogue[0];
    const issue = series.issues[0]; // the oldest issue, 12 pages, listed last
    const seriesPath = `/category/${series.slug}/`;
    try {
      app = await launchApp();
      await app.click('.shell-comic-card', series.title);
      await app.element('.series-title');
      assert.equal(await app.text('.series-title'), series.title);
      assert.equal(await app.text('.series-kicker'), `${series.issues.length} issues`);
      assert.deepEqual(await app.texts('.issue-card-title'), [...series.issues].reverse().map((i) => i.title));

      // The record's cover lookup waits, so the list is seen before its cover.
      site.clearLog();
      site.hold((path) => path === seriesPath);
      await app.click('.issue-card', issue.title);
      await app.element('.reader-page');
      assert.equal(await app.text('.reader-title'), issue.title);
      assert.equal(await app.text('.reader-sub'), `${issue.pages} pages · vertical scroll`);
      assert.equal(await app.count('.reader-page'), issue.pages);
      await app.waitFor(FIRST_PAGES_SHOWN, 'pages 1 to 3');
      await until(() => site.waiting === 1, 'the cover lookup of the record');
      await sleep(500);
      assert.deepEqual(pageRequests(site.paths(), issue.slug).sort((a, b) => a - b), [1, 2, 3]);

      const before = site.log().length;
      await app.click('.reader-back');
      await app.element('.series-title');
      assert.equal(await app.count('.issue-card'), series.issues.length);
      await sleep(300);
      assert.deepEqual(pageFetches(site.paths().slice(before)), [], 'back fetches no page');

      await app.click('.shell-nav-item', 'Home');
      await app.element('.shell-home-continue .shell-comic-card');
      const first = `.shell-home-continue .shell-comic-card:first-child`;
      assert.equal(await app.text(`${first} .shell-comic-title`), series.title);
      assert.equal(await app.text(`${first} .shell-comic-meta`), `${issue.title} · Continue reading`);
      assert.equal(await app.text(`${first} .shell-cover-fallback`), series.title.slice(0, 18).toUpperCase());
      const firstStep = assertContinueForms(
        (await app.localStorage()).inkvoyage_continue_v1,
        app.document('continue-reading.json'),
      );
      assert.equal(firstStep.length, 1);
      assert.equal(firstStep[0].img, undefined);

      site.release();
      const cover = await app.waitFor(
        `return document.querySelector(arguments[0])?.getAttribute('src')`,
        'the continue card to gain its cover',
        15000,
        `${first} img`,
      );
      assert.equal(cover, `${site.url}images/cover/${series.slug}.svg`);
      const [entry, ...rest] = await until(async () => {
        const list = JSON.parse(app.document('continue-reading.json') ?? '[]');
        return list[0]?.img ? list : null;
      }, 'the document to gain the cover');
      assert.deepEqual(rest, []);
      assert.deepEqual(
        { slug: entry.slug, title: entry.title, lastIssueTitle: entry.lastIssueTitle, img: entry.img },
        { slug: `category/${series.slug}/`, title: series.title, lastIssueTitle: issue.title, img: cover },
      );
      assertContinueForms((await app.localStorage()).inkvoyage_continue_v1, app.document('continue-reading.json'));

      await app.restart();
      await app.element('.shell-home-continue .shell-comic-card');
      assert.equal(await app.count('.shell-home-continue .shell-comic-card'), 1);
      assert.equal(await app.text(`${first} .shell-comic-title`), series.title);
      assert.equal(await app.run('return document.querySelector(arguments[0]).getAttribute("src")', `${first} img`), cover);
      assert.equal(await app.alertText(), null);
    } finally {
      await finish('read');
    }
  });
});
