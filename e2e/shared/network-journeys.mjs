// The network's faults walked through every screen, in the app window (e2e/host) and in chromium
// (e2e/browser). For one fault, one session: Home, a search, a series and an issue each meet the
// fault on their own page request and must end in their content or their message within the
// stall limit plus a few seconds (at once when nothing listens), and the app must be usable
// afterwards: a search after each fault, and one at the end, show their hits.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { catalogue } from '../site/catalogue.mjs';
import { buildDir, until } from './fixture-site.mjs';

/** The stall limit the build under test was configured with (its CMake cache); 30 s by default. */
export function stallSeconds(dir = buildDir()) {
  try {
    const cache = readFileSync(join(dir, 'CMakeCache.txt'), 'utf8');
    const line = /^INKVOYAGE_STALL_SECONDS:[A-Z]+=(\d+)\s*$/m.exec(cache);
    if (line) return Number(line[1]);
  } catch {
    // no cache: the default
  }
  return 30;
}

// How much later than the limit a stalled request may end: the once-a-second progress check,
// the way through the bridge, and a busy machine.
const SLACK_MS = 6000;
// "At once" for a request nothing listens for: far below any stall limit.
const AT_ONCE_MS = 3000;
// A slow page that keeps moving has no limit; this only keeps a broken run from hanging.
const SLOW_PAGE_MS = 60000;

const QUERY = 'orchard';
const SERIES = catalogue.find((series) => series.slug === 'night-orchard-2002');
const ISSUE = SERIES.issues[2];

/** Each screen's own page request: what `site.fault` matches, and the URL the app asks for. */
export function screenRequests(site) {
  return {
    home: { match: /^\/$/, url: site.url },
    search: { match: /^\/\?story=/, url: `${site.url}?story=${QUERY}&s=&type=comic` },
    series: { match: `/category/${SERIES.slug}/`, url: `${site.url}category/${SERIES.slug}/` },
    // The app asks for an issue as its series page's list gives it, without the closing slash
    // (the site then redirects): the fault meets either form.
    issue: { match: new RegExp(`^/${ISSUE.slug}/?$`), url: `${site.url}${ISSUE.slug}` },
  };
}

/**
 * A fault as a tier describes it: `name`; `knobs` for the site ("hang=1", …) or `offline` (the
 * site stopped); `message(url)`, the text (or a RegExp for it) the screen shows, or null when
 * the content must show.
 */

/**
 * Makes the request of `screen` ("home", "search", "series", "issue") meet the fault. The access
 * log starts afresh, so the request's start is read from it.
 */
export async function applyFault(site, fault, screen) {
  site.clearLog();
  if (fault.offline) await site.stop();
  else site.fault(screenRequests(site)[screen].match, fault.knobs);
}

/** Ends the fault: the site answers normally again. */
export async function liftFault(site, fault) {
  if (fault.offline) await site.start();
  else site.clearFaults();
}

/** When the faulted request reached the site, else (nothing listening) the given moment. */
function requestStart(site, screen, fallback) {
  const { match } = screenRequests(site)[screen];
  const hit = (path) => (typeof match === 'string' ? path.split('?')[0] === match : match.test(path));
  const entry = site.log().find((e) => hit(e.path));
  return entry ? Date.parse(entry.time) : fallback;
}

const SHOWS_CARDS = 'return document.querySelectorAll(".shell-comics-grid .shell-comic-card").length > 0';

/** What each screen shows for its content, and where its message goes. */
const OUTCOMES = {
  home: { error: '.shell-home .error', content: 'return document.querySelectorAll(".shell-comic-card").length === 8' },
  search: { error: '.shell-page-content .error', content: SHOWS_CARDS },
  series: { error: '.main-scroll .error', content: 'return !!document.querySelector(".series-title")' },
  issue: { error: '.main-scroll .error', content: 'return !!document.querySelector(".reader-page")' },
};

/**
 * Waits for the screen's content or its message; checks it is the one the fault gives and came
 * in time; returns how long it took from the request's start, in ms.
 */
async function outcome(screen, site, fault, name, actedAt, limitSeconds) {
  const { error, content } = OUTCOMES[name];
  const expected = fault.message(screenRequests(site)[name].url);
  const bound = expected === null ? SLOW_PAGE_MS : fault.offline ? AT_ONCE_MS : limitSeconds * 1000 + SLACK_MS;
  const what = `${name} under "${fault.name}"`;
  const seen = await until(
    async () => {
      const text = await screen.text(error);
      if (text !== null) return { error: text };
      return (await screen.run(content)) ? { content: true } : null;
    },
    what,
    bound + 20000,
  ).catch(async (failure) => {
    // Where the screen stuck (still on the last screen, or loading this one) tells a lost
    // action from a request that never ended.
    const shows = await screen
      .run('return (document.querySelector("main") ?? document.body).innerText.replace(/\\s+/g, " ").slice(0, 300)')
      .catch(() => '(unreadable)');
    throw new Error(`${failure.message}; the screen shows: ${shows}`);
  });
  const took = Date.now() - requestStart(site, name, actedAt);
  if (expected === null) assert.deepEqual(seen, { content: true }, `${what} shows its content`);
  else if (expected instanceof RegExp) assert.match(seen.error ?? '(no message)', expected, what);
  else assert.equal(seen.error ?? '(no message)', expected, what);
  assert.ok(took <= bound, `${what} ended after ${took} ms, more than ${bound} ms`);
  return took;
}

/** Runs a search for `query` and waits for its hits: the Search button (or Enter) works. */
async function searchWorks(screen, site, query, how) {
  await screen.click('.shell-nav-item', 'Search');
  await screen.waitFor('return !document.querySelector(".shell-search-btn").disabled', 'the Search button to work', 5000);
  site.clearLog();
  if (how === 'button') {
    await screen.click('.shell-search-btn');
  } else {
    await screen.clear('.shell-search-input');
    await screen.type('.shell-search-input', query);
    await screen.pressEnter('.shell-search-input');
  }
  await screen.waitFor(
    `return ${JSON.stringify(query)} === document.querySelector(".shell-search-input").value
      && !document.querySelector(".shell-page-content .error")
      && document.querySelectorAll(".shell-comics-grid .shell-comic-card").length > 0`,
    `a search for "${query}" after "${how}"`,
    15000,
  );
  assert.ok(site.paths((path) => path.startsWith('/?story=')).length > 0, `the search for "${query}" reached the site`);
}

/**
 * The walk for one fault. The app was opened with Home's request already meeting the fault
 * (`applyFault(site, fault, "home")` before it started); `shownAt` is when its shell was first
 * seen, after which Home's request starts. Returns the time each screen took to end, in ms.
 */
export async function faultWalk(screen, site, fault, { limitSeconds, shownAt }) {
  const took = {};
  took.home = await outcome(screen, site, fault, 'home', shownAt, limitSeconds);
  await liftFault(site, fault);

  // Search: the message under the count; the button works again.
  await screen.click('.shell-nav-item', 'Search');
  await screen.type('.shell-search-input', QUERY);
  await applyFault(site, fault, 'search');
  let acted = Date.now();
  await screen.pressEnter('.shell-search-input');
  took.search = await outcome(screen, site, fault, 'search', acted, limitSeconds);
  await liftFault(site, fault);
  await searchWorks(screen, site, QUERY, 'button');

  // A series: the reader's error state, whose back returns to the search.
  await applyFault(site, fault, 'series');
  acted = Date.now();
  await screen.click('.shell-comics-grid .shell-comic-card', SERIES.title);
  took.series = await outcome(screen, site, fault, 'series', acted, limitSeconds);
  await liftFault(site, fault);
  if (fault.message(screenRequests(site).series.url) !== null) {
    await screen.click('.main-scroll button', '← Back');
    await screen.element('.shell-search-input');
    await screen.click('.shell-comics-grid .shell-comic-card', SERIES.title);
  }
  await screen.element('.series-title', SERIES.title, 15000);

  // An issue: the reader's error state, whose back returns to the series.
  await applyFault(site, fault, 'issue');
  acted = Date.now();
  await screen.click('.issue-card', ISSUE.title);
  took.issue = await outcome(screen, site, fault, 'issue', acted, limitSeconds);
  await liftFault(site, fault);
  if (fault.message(screenRequests(site).issue.url) !== null) {
    await screen.click('.main-scroll button', '← Back');
    await screen.element('.series-title', SERIES.title);
  }

  // Afterwards the app is as on a fresh start: a new search shows its hits.
  await searchWorks(screen, site, 'winks', 'a new query');
  await screen.element('.shell-comics-grid .shell-comic-card', 'Forty Winks');
  assert.deepEqual(await screen.dialogs(), []);
  return took;
}
