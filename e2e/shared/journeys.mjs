// Journeys walked both in the app window (e2e/host) and in chromium (e2e/browser). `screen` is
// either the running app (app.mjs) or a page seen through the same actions (screenOf in
// e2e/browser/journey-harness.mjs); `site` is the fixture site handle (fixture-site.mjs).
import assert from 'node:assert/strict';
import { catalogue, HOSTILE_TITLE, search } from '../site/catalogue.mjs';
import { until } from './fixture-site.mjs';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/** A request for a page of the site (not an image, not the site's own endpoints). */
export const isPageFetch = (path) => !path.startsWith('/images/') && !path.startsWith('/wp-content/');
const isSearchFetch = (path) => path.startsWith('/?');

/**
 * The hits a query yields, as the cards show them: the site lists each matching series as a full
 * row (its own link, then a link to its latest issue), then the matching issues; a link already
 * taken is not listed again.
 */
function expectedHits(query) {
  const found = search(query);
  const hits = [];
  const add = (hit) => {
    if (!hits.some((h) => h.key === hit.key)) hits.push(hit);
  };
  const issueHit = (issue) => ({ title: issue.title, key: `${issue.slug}/`, series: false });
  for (const s of found.series) {
    add({ title: s.title, key: `category/${s.slug}/`, series: true });
    add(issueHit(s.issues.at(-1)));
  }
  for (const { issue } of found.issues) add(issueHit(issue));
  return hits;
}

const CARD_COVERS = `return [...document.querySelectorAll('.shell-comics-grid .shell-comic-card')].map((card) =>
  card.querySelector('.shell-comic-cover img')?.getAttribute('src') ?? null)`;

export async function searchJourney(screen, site) {
  await screen.click('.shell-nav-item', 'Search');
  await screen.element('.shell-search-input');
  assert.equal(await screen.text('.shell-results-count'), '0 results');

  // Cover lookups wait at the site, so each can be let through on its own.
  site.hold((path) => isPageFetch(path) && !isSearchFetch(path));
  const first = expectedHits('orchard');
  await screen.type('.shell-search-input', 'orchard');
  await screen.pressEnter('.shell-search-input');
  await screen.waitFor(
    'return document.querySelectorAll(".shell-comics-grid .shell-comic-card").length === arguments[0]',
    'the first hits',
    15000,
    first.length,
  );
  assert.deepEqual(await screen.texts('.shell-comics-grid .shell-comic-title'), first.map((h) => h.title));
  assert.deepEqual(
    await screen.texts('.shell-comics-grid .shell-badge'),
    first.map((h) => (h.series ? 'Series' : 'Issue')),
  );
  assert.equal(await screen.text('.shell-results-count'), `${first.length} results for “orchard”`);
  assert.deepEqual(await screen.run(CARD_COVERS), first.map(() => null), 'no cover before its lookup');

  // One lookup at a time, in list order; each answer fills exactly its own card (a lookup may
  // take two requests when the site first redirects to the address with its closing slash).
  for (let i = 0; i < 2; i++) {
    for (;;) {
      await until(async () => (await screen.run(CARD_COVERS))[i] || site.waiting > 0, `lookup ${i + 1}`);
      await sleep(150);
      const covers = await screen.run(CARD_COVERS);
      if (covers[i]) {
        assert.deepEqual(
          covers.map((c) => c !== null),
          first.map((_, n) => n <= i),
          'covers fill in one by one',
        );
        break;
      }
      assert.equal(site.waiting, 1, 'one lookup at a time');
      const waitingFor = site.paths(isPageFetch).at(-1);
      assert.ok(waitingFor.includes(first[i].key.replace(/\/$/, '')), `lookup ${i + 1} is for ${first[i].key}: ${waitingFor}`);
      site.releaseNext();
    }
  }

  // A newer search for the same hits while the third lookup waits: the grid empties at once; the
  // older search's pending answer, arriving after the new hits are listed, fills nothing, and the
  // older search asks for no further cover.
  await until(() => site.waiting === 1, 'lookup 3');
  const stale = site.waitingPaths[0];
  assert.ok(stale.includes(first[2].key), stale);
  site.hold(isPageFetch);
  await screen.type('.shell-search-input', ' night');
  await screen.pressEnter('.shell-search-input');
  await until(() => site.waiting === 2, 'the second search to reach the site');
  assert.equal(await screen.count('.shell-comics-grid .shell-comic-card'), 0, 'the grid empties at once');
  assert.equal(await screen.text('.shell-search-btn'), '…');
  assert.equal(await screen.text('.shell-results-count'), '0 results for “orchard night”');
  assert.equal(site.releaseWhere(isSearchFetch), 1);
  await screen.waitFor(
    'return document.querySelectorAll(".shell-comics-grid .shell-comic-card").length === arguments[0]',
    'the second hits',
    15000,
    first.length,
  );
  assert.equal(await screen.text('.shell-search-btn'), 'Search');
  await until(() => site.waiting === 2, "the second search's first lookup");
  assert.equal(site.releaseWhere((path) => path === stale), 1);
  await sleep(600);
  assert.deepEqual(await screen.run(CARD_COVERS), first.map(() => null), "the older search's answer is dropped");
  assert.equal(site.waiting, 1, 'the older search asks for no further cover');
  site.release();
  const covers = await until(async () => {
    const now = await screen.run(CARD_COVERS);
    return now.every((c) => c !== null) ? now : null;
  }, 'every cover of the second search');
  assert.deepEqual(await screen.texts('.shell-comics-grid .shell-comic-title'), first.map((h) => h.title));
  assert.equal(covers[0], `${site.url}images/cover/night-orchard-2002.svg`);

  // Chips filter the hits; the count line counts the filtered list and follows the input.
  const chips = [
    ['Series', first.filter((h) => h.series).length],
    ['Issues', first.filter((h) => !h.series).length],
    ['Sci-Fi', 0],
    ['All', first.length],
  ];
  for (const [chip, count] of chips) {
    await screen.click('.shell-filter-chip', chip);
    await screen.waitFor(
      'return document.querySelector(".shell-filter-chip-active")?.textContent === arguments[0]',
      `the chip ${chip}`,
      5000,
      chip,
    );
    assert.equal(await screen.count('.shell-comics-grid .shell-comic-card'), count, chip);
    assert.equal(await screen.text('.shell-results-count'), `${count} results for “orchard night”`, chip);
  }
  await screen.click('.shell-filter-chip', 'Issues');
  await screen.type('.shell-search-input', ' extra');
  await screen.waitFor(
    'return document.querySelector(".shell-results-count").textContent === arguments[0]',
    'the count line to follow the input',
    5000,
    `${first.length - 1} results for “orchard night extra”`,
  );
  assert.equal(await screen.count('.shell-comics-grid .shell-comic-card'), first.length - 1, 'the results stay');
  assert.deepEqual(await screen.dialogs(), []);
}

const PINK = 'rgb(255, 77, 153)';

/** Opens a Home card's series and presses its save button; returns to Home. */
async function saveFromHome(screen, title) {
  await screen.click('.shell-comic-card', title);
  await screen.element('.series-save', '♡ Save series');
  await screen.click('.series-save');
  await screen.element('.series-save', '♥ Saved to favourites', 2000);
  await screen.click('.series-back');
  await screen.element('.shell-home-hero');
}

export async function favouritesJourney(screen) {
  const [legion, orchard] = catalogue; // Adventure, Thriller, Superhero / Mystery
  await screen.element('.shell-comic-card', legion.title);
  await saveFromHome(screen, legion.title);
  await saveFromHome(screen, orchard.title);

  await screen.restart();
  await screen.click('.shell-nav-item', 'Favourites');
  await screen.element('.shell-comics-grid .shell-comic-card');
  assert.equal(await screen.text('.shell-page-subtitle'), '2 saved comics');
  assert.deepEqual(await screen.texts('.shell-comic-card .shell-comic-title'), [legion.title, orchard.title]);
  assert.deepEqual(await screen.texts('.shell-comic-card:first-child .shell-tag'), ['Adventure', 'Thriller', 'Superhero']);
  assert.deepEqual(await screen.texts('.shell-comic-card .shell-badge'), ['Series', 'Series']);

  const shown = () => screen.texts('.shell-comics-grid .shell-comic-card .shell-comic-title');
  const filterTo = async (what, expected) => {
    await screen.waitFor(
      'return JSON.stringify([...document.querySelectorAll(".shell-comics-grid .shell-comic-title")].map((e) => e.textContent)) === arguments[0]',
      `${what} to show ${expected}`,
      5000,
      JSON.stringify(expected),
    );
  };
  await screen.type('.shell-filter-input', '  ORCHARD ');
  await filterTo('the text filter', [orchard.title]);
  await screen.clear('.shell-filter-input');
  await screen.type('.shell-filter-input', 'thriller super');
  await filterTo('a filter across two tags', [legion.title]);
  assert.equal(await screen.text('.shell-page-subtitle'), '2 saved comics', 'the subtitle counts every entry');
  await screen.clear('.shell-filter-input');
  await filterTo('no filter', [legion.title, orchard.title]);
  await screen.click('.shell-filter-chip', 'Superhero');
  await filterTo('the Superhero chip', [legion.title]);
  await screen.click('.shell-filter-chip', 'Horror');
  await filterTo('the Horror chip', []);
  assert.equal(await screen.text('.shell-catalog-status'), 'No favourites yet. Save a series from its detail page.');
  await screen.click('.shell-filter-chip', 'All genres');
  await filterTo('all genres', [legion.title, orchard.title]);
  assert.deepEqual(await shown(), [legion.title, orchard.title]);

  // Removing happens in the series view.
  await screen.click('.shell-comic-card', orchard.title);
  await screen.element('.series-save', '♥ Saved to favourites');
  assert.equal(await screen.text('.series-title'), orchard.title);
  await screen.click('.series-save');
  await screen.element('.series-save', '♡ Save series', 2000);
  await screen.click('.series-back');
  await screen.element('.shell-page-subtitle', '1 saved comics');
  assert.deepEqual(await shown(), [legion.title]);
  const stored = JSON.parse((await screen.localStorage()).comic_favs_v2);
  assert.deepEqual(
    stored.map((e) => [e.title, e.link]),
    [[legion.title, `category/${legion.slug}/`]],
  );
  assert.deepEqual(await screen.dialogs(), []);
}

/** Colours of the accent-coloured elements on the Settings page, read in one go. */
const ACCENT_LOOK = `
  const shell = document.querySelector('.app-shell');
  const colour = (selector, property) => {
    const element = document.querySelector(selector);
    return element ? getComputedStyle(element)[property] : null;
  };
  return {
    theme: shell.getAttribute('data-theme'),
    page: getComputedStyle(document.documentElement).backgroundColor,
    activeNav: colour('.shell-nav-item.active', 'color'),
    activeTheme: colour('.shell-theme-btn-active', 'borderTopColor'),
    activeThemeLabel: colour('.shell-theme-btn-active', 'color'),
    toggle: colour('.shell-toggle:not(.shell-toggle-off)', 'backgroundColor'),
    accentName: document.querySelector('.shell-accent-name')?.textContent ?? null,
    activeDot: document.querySelector('.shell-accent-dot-active')?.getAttribute('title') ?? null,
    activeThemeText: document.querySelector('.shell-theme-btn-active')?.textContent ?? null,
  };`;

const PURE_WHITE_PINK = {
  theme: 'pure-white',
  page: 'rgb(220, 220, 220)',
  activeNav: PINK,
  activeTheme: PINK,
  activeThemeLabel: PINK,
  toggle: PINK,
  accentName: 'Pink',
  activeDot: 'Pink',
  activeThemeText: 'Pure white',
};

/** Waits up to a second for the look to become `expected`, then compares it (showing any difference). */
async function settle(screen, expected, what) {
  const want = JSON.stringify(expected);
  await until(async () => JSON.stringify(await screen.run(ACCENT_LOOK)) === want, what, 1000).catch(() => {});
  assert.deepEqual(await screen.run(ACCENT_LOOK), expected, what);
}

/**
 * Picks Pure white and Pink and checks every accent element at once; `afterRestart(look)` runs
 * the suite's own checks of storage and window after a restart.
 */
export async function settingsJourney(screen, { beforeRestart, restart = () => screen.restart(), afterRestart }) {
  await screen.click('.shell-nav-item', 'Settings');
  await screen.element('.shell-theme-btn', 'Pure white');
  const before = await screen.run(ACCENT_LOOK);
  assert.equal(before.accentName, 'Red');
  assert.equal(before.activeThemeText, 'Soft dark');
  assert.equal(await screen.text('.shell-settings-row .shell-muted-block'), '1.0.0');

  await screen.click('.shell-theme-btn', 'Pure white');
  await screen.waitFor('return document.querySelector(".app-shell").getAttribute("data-theme") === "pure-white"', 'pure white');
  await screen.click('.shell-accent-dot[title="Pink"]');
  await screen.waitFor('return document.querySelector(".shell-accent-name").textContent === "Pink"', 'pink');
  // One press recolours every accent element; their colours ease over at most 0.2 s.
  await settle(screen, PURE_WHITE_PINK, 'every accent element to turn pink');
  if (beforeRestart) await beforeRestart();

  await restart();
  await screen.click('.shell-nav-item', 'Settings');
  await screen.element('.shell-accent-name', 'Pink');
  await settle(screen, PURE_WHITE_PINK, 'the chosen look after the restart');
  await afterRestart();
  assert.deepEqual(await screen.dialogs(), []);
}

/**
 * The site down at start: Home shows the failure (`message`) above an empty grid; once the site
 * is back, coming back to Home loads the rows and the error goes.
 */
export async function siteDownJourney(screen, site, message) {
  await screen.element('.shell-home .error');
  assert.equal(await screen.text('.shell-home .error'), message);
  assert.equal(await screen.count('.shell-catalog-status'), 0, 'no loading line nor "No catalogue rows found."');
  assert.equal(await screen.count('.shell-comic-card'), 0);

  await site.start();
  await screen.click('.shell-nav-item', 'Search');
  await screen.element('.shell-search-input');
  await screen.click('.shell-nav-item', 'Home');
  await screen.waitFor('return document.querySelectorAll(".shell-comic-card").length === 8', 'the rows once the site is back');
  assert.equal(await screen.count('.shell-home .error'), 0);
}

/** A saved series whose page is gone: the reader's error state, whose back returns to the tab. */
export async function notFoundJourney(screen, site, message) {
  const missing = { title: 'Vanished Series', link: 'category/vanished-series/' };
  await screen.run('localStorage.setItem("comic_favs_v2", arguments[0])', JSON.stringify([missing]));
  await screen.restart();
  await screen.click('.shell-nav-item', 'Favourites');
  site.clearLog();
  await screen.click('.shell-comic-card', missing.title);
  await screen.element('.main-scroll .error');
  assert.equal(await screen.text('.main-scroll .error'), message);
  assert.deepEqual(site.paths(isPageFetch), [`/${missing.link}`]);
  await screen.click('.main-scroll button', '← Back');
  await screen.element('.shell-page-title', 'Favourites');
  assert.deepEqual(await screen.texts('.shell-comic-card .shell-comic-title'), [missing.title]);
}

/** An issue without page images: the empty state, whose back returns to its series; nothing recorded. */
export async function noImagesJourney(screen, site) {
  await screen.click('.shell-nav-item', 'Search');
  await screen.type('.shell-search-input', 'blank slate');
  await screen.pressEnter('.shell-search-input');
  await screen.click('.shell-comics-grid .shell-comic-card', 'Blank Slate');
  await screen.element('.series-title', 'Blank Slate');
  assert.equal(await screen.text('.series-kicker'), '3 issues');
  await screen.click('.issue-card', 'Blank Slate 001');
  await screen.element('.main-scroll .muted', 'No page images found for this issue.');
  assert.equal(await screen.count('.reader-page'), 0);
  const before = site.log().length;
  await screen.click('.main-scroll button', '← Back');
  await screen.element('.series-title', 'Blank Slate');
  assert.equal(await screen.count('.issue-card'), 3);
  assert.deepEqual(site.paths(isPageFetch).slice(before), [], 'back fetches nothing');
  await screen.click('.shell-nav-item', 'Home');
  await screen.element('.shell-home-empty', 'Open an issue to build your continue list (up to 5).');
  assert.equal((await screen.localStorage()).inkvoyage_continue_v1 ?? null, null, 'nothing was recorded');
}

// Inline scripts count but the document's own one, which heads it (ui/first-look.ts).
const NO_MARKUP_RAN = `return {
  onerror: document.querySelectorAll('[onerror]').length,
  scripts: [...document.querySelectorAll('script')]
    .filter((s) => !s.src && s !== document.head.querySelector('script:not([src])')).length,
  stray: document.querySelectorAll('b').length,
  alerted: window.__hostileRan ?? 0,
}`;

/**
 * The hostile series: markup in scraped titles and genres shows as text, and no
 * scraped script, handler or javascript: address ever runs (no dialog, no element made of it).
 */
export async function hostileJourney(screen) {
  // A dialog would show in the driver; count calls too, in case one is swallowed.
  await screen.run('window.alert = () => { window.__hostileRan = (window.__hostileRan ?? 0) + 1; }');
  const clean = { onerror: 0, scripts: 0, stray: 0, alerted: 0 };
  await screen.element('.shell-comic-card', HOSTILE_TITLE);
  const titles = await screen.texts('.shell-comic-card .shell-comic-title');
  assert.ok(titles.includes(HOSTILE_TITLE), 'the card title is the markup as text');
  assert.deepEqual(await screen.run(NO_MARKUP_RAN), clean);

  await screen.click('.shell-comic-card', HOSTILE_TITLE);
  await screen.element('.series-title');
  assert.equal(await screen.text('.series-title'), HOSTILE_TITLE);
  assert.equal(await screen.text('.series-genres'), "Horror, <script>alert('xss')</script>");
  await screen.click('.issue-card', 'Hostile Tales 001');
  await screen.element('.reader-page');
  await sleep(1000);
  assert.deepEqual(await screen.run(NO_MARKUP_RAN), clean);
  assert.deepEqual(await screen.dialogs(), []);
}

/**
 * Inside the host: a page request to another host, or to the site over plain http, fails with
 * the scope message before anything is sent.
 */
export async function scopeJourney(app, site) {
  const port = new URL(site.url).port;
  site.clearLog();
  for (const url of [`https://localhost:${port}/_echo?scope-probe`, `http://127.0.0.1:${port}/_echo?scope-probe`]) {
    const answer = await app.invoke('http_fetch', { method: 'GET', url, headers: [], connectTimeout: 25000 });
    assert.deepEqual(answer, { ok: false, error: `url not allowed on the configured scope: ${url}` });
  }
  await sleep(300);
  assert.deepEqual(site.paths((p) => p.includes('scope-probe')), [], 'no refused request reached the site');
  // The same call for the site itself goes through, so the refusal is the scope's.
  const allowed = await app.invoke('http_fetch', {
    method: 'GET',
    url: `${site.url}_echo?scope-control`,
    headers: [],
    connectTimeout: 25000,
  });
  assert.equal(allowed.ok, true, JSON.stringify(allowed));
  const sent = await app.invoke('http_send', { rid: allowed.value });
  assert.equal(sent.ok, true, JSON.stringify(sent));
  assert.deepEqual(site.paths((p) => p.includes('scope-')), ['/_echo?scope-control']);
}
