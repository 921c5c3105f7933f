// Journeys walked both in the app window (e2e/host) and in chromium (e2e/browser). `screen` is
// either the running app (app.mjs) or a page seen through the same actions (screenOf in
// e2e/browser/journey-harness.mjs); `site` is the fixture site handle (fixture-site.mjs).
import assert from 'node:assert/strict';
import { search } from '../site/catalogue.mjs';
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
