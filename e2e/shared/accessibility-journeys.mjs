// The accessibility journeys both tiers walk: axe over every screen in every theme, and the
// reading road with the keyboard alone. `screen` is the app window (e2e/host/app.mjs) or a
// chromium page (screenOf in e2e/browser/journey-harness.mjs); `site` the fixture site handle.
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { findSeries, SPECIAL } from '../site/catalogue.mjs';
import { until } from './fixture-site.mjs';
import { axeFindings, settled } from './axe.mjs';
import { keyboardOf, runAsync } from './keyboard.mjs';

const themes = [
  ['default', 'Soft dark'],
  ['pure-black', 'Pure black'],
  ['pure-white', 'Pure white'],
];

/**
 * Every screen in every theme: the four tab pages, the series view, the reader, its empty and
 * error states and the busy overlay. Fails on any finding but the listed fixed-colour contrast
 * cases; with $INKVOYAGE_AXE_DUMP set, writes every finding, by screen, to that file.
 */
export async function axeJourney(screen, site) {
  const forty = findSeries(SPECIAL.fortyWinks);
  const issue = forty.issues[1];
  const missing = { title: 'Vanished Series', link: 'category/vanished-series/', tags: [] };
  const pageless = { title: 'Blank Slate 001', link: `${SPECIAL.blankSlate}-001/`, tags: [] };
  const saved = { title: forty.title, link: `category/${forty.slug}/`, tags: ['Fantasy', 'Comedy'] };
  await screen.run('localStorage.setItem("comic_favs_v2", arguments[0])', JSON.stringify([saved, pageless, missing]));
  await screen.restart();

  const seen = [];
  const problems = [];
  for (const [theme, label] of themes) {
    const check = async (name) => {
      const findings = await axeFindings(screen, theme);
      seen.push({ screen: name, theme, findings });
      for (const f of findings) if (!f.fixed) problems.push({ screen: name, theme, ...f });
    };
    const favourites = async () => {
      await screen.click('.shell-nav-item', 'Favourites');
      await screen.waitFor('return document.querySelectorAll(".shell-comic-card").length === 3', 'three favourites');
    };

    await screen.click('.shell-nav-item', 'Settings');
    await screen.click('.shell-theme-btn', label);
    await screen.waitFor(`return document.querySelector('.app-shell').dataset.theme === arguments[0]`, label, 5000, theme);
    await check('Settings');

    await screen.click('.shell-nav-item', 'Home');
    await screen.waitFor('return document.querySelectorAll(".shell-comics-grid:not(.shell-home-continue) .shell-comic-card").length === 8', 'the catalogue');
    await check('Home');

    await screen.click('.shell-nav-item', 'Search');
    if ((await screen.count('.shell-comic-card')) === 0) {
      await screen.type('.shell-search-input', 'orchard');
      await screen.pressEnter('.shell-search-input');
    }
    await screen.waitFor('return document.querySelectorAll(".shell-comic-card img").length > 0', 'hits and a cover');
    await check('Search with results');

    await favourites();
    await check('Favourites');

    await screen.click('.shell-comic-card', forty.title);
    await screen.element('.series-title', forty.title);
    await check('series view');

    await screen.click('.issue-card', issue.title);
    await screen.waitFor(
      `const frame = document.querySelector('.reader-page-inner');
       const img = frame?.querySelector('img');
       return !!frame && (frame.hasAttribute('data-painted') || (img.complete && img.naturalWidth > 0))`,
      'the first page',
    );
    await check('reader');
    // axe looks only at what is in view: the end of the column shows the page foot too.
    await screen.run(`const s = document.querySelector('.reader-scroll'); s.style.scrollBehavior = 'auto';
      s.scrollTop = s.scrollHeight`);
    await check('reader, last page');
    await screen.click('.reader-back');
    await screen.element('.series-title');

    await favourites();
    await screen.click('.shell-comic-card', pageless.title);
    await screen.element('.main-scroll .muted', 'No page images found for this issue.');
    await check('reader, no pages');

    await favourites();
    await screen.click('.shell-comic-card', missing.title);
    await screen.element('.main-scroll .error');
    await check('reader, error');

    await favourites();
    site.hold((path) => path.startsWith(`/category/${forty.slug}`));
    try {
      await screen.click('.shell-comic-card', forty.title);
      await screen.element('.app-busy-overlay');
      await check('busy overlay');
    } finally {
      site.release();
    }
    await screen.element('.series-title', forty.title);
  }
  if (process.env.INKVOYAGE_AXE_DUMP) writeFileSync(process.env.INKVOYAGE_AXE_DUMP, JSON.stringify(seen));
  assert.deepEqual(problems, [], 'axe finds nothing but the listed fixed-colour contrast cases');
}

/** What has the focus, in a few words a test can compare. */
const FOCUSED = `
  const e = document.activeElement;
  if (!e || e === document.body) return 'body';
  const key = e.getAttribute('data-focus-key');
  return [e.tagName.toLowerCase() + (e.className ? '.' + String(e.className).trim().split(/\\s+/)[0] : ''),
          key !== null ? '#' + key : ['BUTTON', 'H1'].includes(e.tagName) ? e.textContent.trim() : ''].join(' ');`;

/**
 * Home → search → a series → an issue → the pages to their end → back → back, with the keyboard
 * alone, checking where focus is at every step; the series list comes back where it was.
 */
export async function keyboardJourney(screen) {
  const keys = keyboardOf(screen);
  const archive = findSeries(SPECIAL.longArchive);
  const focused = () => screen.run(FOCUSED);
  const expectFocus = async (expected, what) => {
    const now = await until(async () => {
      const at = await focused();
      return at === expected ? at : null;
    }, `focus on ${expected} (${what})`, 5000).catch(async () => focused());
    assert.equal(now, expected, what);
  };
  const announced = () => screen.run('return document.querySelector("[role=status]").textContent.trim()');

  await screen.waitFor('return document.querySelectorAll(".shell-comic-card").length === 8', 'the catalogue');
  assert.equal(await focused(), 'body', 'nothing takes focus at start');

  await keys.press('Tab');
  await expectFocus('button.shell-nav-item Home', 'Tab reaches the first navigation item');
  const ring = await screen.run(`const s = getComputedStyle(document.activeElement);
    return [s.outlineStyle, s.outlineWidth, s.outlineColor]`);
  assert.deepEqual(ring, ['solid', '2px', 'rgb(224, 48, 48)'], 'the focus ring is drawn in the accent');
  await keys.press('Tab');
  await keys.press('Enter');
  await expectFocus('h1.shell-page-title Search', 'a new tab page is read from its heading');

  await keys.press('Tab');
  await expectFocus('input.shell-search-input ', 'Tab reaches the search input');
  await keys.type('long archive');
  await keys.press('Enter');
  await screen.waitFor('return document.querySelectorAll(".shell-comic-card").length > 1', 'the hits');
  await until(async () => /^\d+ results for “long archive”$/.test(await announced()), 'the count to be announced');
  await expectFocus('input.shell-search-input ', 'focus stays in the input while searching');

  await keys.press('Tab');
  await expectFocus('button.shell-search-btn Search', 'then the Search button');
  await keys.press('Tab', 6);
  await expectFocus('button.shell-filter-chip Sci-Fi', 'then the six chips');
  await keys.press('Tab');
  const card = `button.shell-comic-card #category/${archive.slug}/\n0`;
  await expectFocus(card, 'then the first hit, the series');
  await keys.press('Enter');
  await screen.element('.series-title', archive.title);
  await expectFocus(`h1.series-title ${archive.title}`, 'an opened series is read from its heading');

  await keys.press('Tab');
  await expectFocus('button.nav-btn ♡ Save series', 'Tab goes on to the save button');
  const row = 11; // far enough down that the list has scrolled to show it
  await keys.press('Tab', row + 1);
  await expectFocus(`button.issue-card #${row}`, 'then down the issue rows');
  const inset = await screen.run('return getComputedStyle(document.activeElement).outlineOffset');
  assert.equal(inset, '-2px', 'the ring of a contained row is drawn inside it');
  const listScroll = await screen.run('return document.querySelector(".series-scroll").scrollTop');
  assert.ok(listScroll > 0, 'the list scrolled to show the focused row');

  await keys.press('Enter');
  await screen.element('.reader-page');
  await expectFocus('div.reader-scroll ', 'the pages take focus when they show');
  const scrollTop = () => screen.run('return document.querySelector(".reader-scroll").scrollTop');
  await keys.press('PageDown');
  await until(async () => (await scrollTop()) > 200, 'PageDown to scroll the pages');
  await keys.press('End');
  await until(
    () => screen.run(`const s = document.querySelector('.reader-scroll');
      return s.scrollHeight > s.clientHeight * 2 && Math.abs(s.scrollTop + s.clientHeight - s.scrollHeight) <= 2`),
    'End to reach the last page',
  );

  await keys.press('Shift+Tab');
  await expectFocus('button.reader-back ← Back', 'Shift+Tab goes back to the toolbar');
  await keys.press('Enter');
  await screen.element('.series-title');
  await expectFocus(`button.issue-card #${row}`, 'back in the series, focus is on the row that opened the issue');
  const backScroll = await screen.run('return document.querySelector(".series-scroll").scrollTop');
  assert.ok(Math.abs(backScroll - listScroll) <= 2, `the list is where it was: ${backScroll} against ${listScroll}`);

  await keys.press('Shift+Tab', row + 2);
  await expectFocus('button.nav-btn ← Back', "Shift+Tab climbs to the series' back button");
  await keys.press('Enter');
  await screen.element('.shell-search-input');
  await expectFocus(card, 'back on the Search page, focus is on the card that opened the series');
  await settled(screen);
  assert.equal(
    await screen.run(`return getComputedStyle(document.activeElement, '::after').boxShadow.includes('inset')`),
    true,
    "a card's ring is drawn inside it",
  );
}

// Presses a theme button and, while the change is under way, lists the background transitions
// of the parts that paint their own backgrounds.
const FADE = `
  const [label] = arguments;
  const done = arguments[arguments.length - 1];
  [...document.querySelectorAll('.shell-theme-btn')].find((b) => b.textContent.includes(label)).click();
  setTimeout(() => done(['.shell-sidebar', '.shell-main'].map((selector) =>
    document.querySelector(selector).getAnimations()
      .filter((a) => a.transitionProperty === 'background-color')
      .map((a) => a.effect.getTiming().duration))), 30);`;

/** A theme pick fades the sidebar and the main area as it fades the shell: over 0.24 s. */
export async function themeFadeJourney(screen) {
  await screen.click('.shell-nav-item', 'Settings');
  await screen.element('.shell-theme-btn', 'Pure white');
  await settled(screen);
  assert.deepEqual(await runAsync(screen, FADE, 'Pure white'), [[240], [240]], 'to pure white');
  await settled(screen);
  assert.deepEqual(await runAsync(screen, FADE, 'Soft dark'), [[240], [240]], 'and back');
}
