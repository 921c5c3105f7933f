// Issues whose page images point into the user's own machine: other ports and addresses of it, its
// names, plain http, or the catalogue's own addresses redirecting there. Listeners count every
// connection; none may come, while the catalogue's own images (one of them named over plain http)
// load over https. Both tiers walk the same journeys.
import assert from 'node:assert/strict';
import { strayImagesSlug } from '../site/stray-images.mjs';
import { countingListener } from './counting-listener.mjs';
import { runAsync } from './keyboard.mjs';


/**
 * Listeners on another port of 127.0.0.1, on 127.0.0.2 and on [::1] at the site's port (each left
 * out, with its reason, where the address cannot be bound).
 */
export async function strayListeners(site) {
  const sitePort = Number(new URL(site.url).port);
  return {
    other: await countingListener('127.0.0.1'),
    second: await countingListener('127.0.0.2', sitePort),
    ipv6: await countingListener('::1', sitePort),
  };
}

/** The page images of the stray issue, in page order, with whether each must load. */
export function strayImages(site, { other, second, ipv6 }) {
  const port = new URL(site.url).port;
  const own = (n) => `images/page/forty-winks-001/${n}.svg`;
  const images = [
    { url: `${site.url}${own(1)}`, loads: true },
    { url: `http://127.0.0.1:${other.port}/plain.jpg`, loads: false },
    { url: `https://127.0.0.1:${other.port}/secure.jpg`, loads: false },
    { url: `https://localhost:${other.port}/name.jpg`, loads: false },
    { url: `https://2130706433:${other.port}/decimal.jpg`, loads: false },
    { url: `https://127.0.0.2:${port}/second.jpg`, loads: false },
    // the site's own image over plain http: asked for over https (the site speaks nothing else)
    { url: `http://127.0.0.1:${port}/${own(2)}`, loads: true },
  ];
  if (ipv6.port !== null) images.push({ url: `https://[::1]:${port}/ipv6.jpg`, loads: false });
  return images;
}

// The state of page `n` (1-based) once it has been reached: painted, failed (showing its image
// with no address), or still waiting.
const PAGE_STATE = `
  const frame = document.querySelectorAll('.reader-page-inner')[arguments[0] - 1];
  if (!frame) return 'missing';
  frame.scrollIntoView({ block: 'center', behavior: 'instant' });
  if (frame.hasAttribute('data-painted')) return 'painted';
  const img = frame.querySelector('img');
  if (frame.getAttribute('data-shows') === 'image') return img.hasAttribute('src') ? 'failed' : 'refused';
  return 'waiting';`;

/**
 * Saves an issue whose page images are `images` as a favourite, opens it from the Favourites page
 * and waits for each page to settle: each must end as its `shows` says ('painted', 'refused' when the
 * interface gave it no address, 'failed' when its load failed); a page that is not painted keeps
 * its block and its number.
 */
async function walkIssue(screen, site, images) {
  const favourite = { title: 'Stray Images 001', link: strayImagesSlug(images.map((image) => image.url)) };
  await screen.run('localStorage.setItem("comic_favs_v2", arguments[0])', JSON.stringify([favourite]));
  await screen.restart();
  await screen.click('.shell-nav-item', 'Favourites');
  site.clearLog();
  await screen.click('.shell-comic-card', favourite.title);
  await screen.element('.reader-page');
  assert.equal(await screen.count('.reader-page'), images.length);
  for (const [index, image] of images.entries()) {
    assert.equal(await pageState(screen, index + 1, image.url), image.shows, `page ${index + 1}: ${image.url}`);
    if (image.shows !== 'painted') {
      assert.equal(await screen.text(`.reader-page:nth-child(${index + 1}) .reader-page-foot`), `${index + 1} / ${images.length}`);
    }
  }
  const names = await screen.run(
    `return [...document.querySelectorAll('.reader-page-inner[data-shows="image"] > img')].map((img) => img.alt)`,
  );
  assert.deepEqual(
    names,
    images.flatMap((image, index) => (image.shows === 'painted' ? [] : [`Page ${index + 1}`])),
  );
}

/** Page `n`'s state once it has settled. */
async function pageState(screen, n, url) {
  await screen.waitFor(
    `const state = (() => {${PAGE_STATE}})(); return state === 'waiting' ? null : state;`,
    `page ${n} (${url}) to load or fail`,
    20000,
    n,
  );
  return screen.run(`return (() => {${PAGE_STATE}})();`, n);
}

/**
 * Walks the stray issue: each refused page shows its block and alternative text without an
 * address; the site's pages are painted; no listener saw a connection; the site saw both its images.
 */
export async function strayImagesJourney(screen, site, listeners) {
  const images = strayImages(site, listeners).map((image) => ({ ...image, shows: image.loads ? 'painted' : 'refused' }));
  await walkIssue(screen, site, images);
  const seen = site.paths((path) => path.startsWith('/images/page/forty-winks-001/'));
  assert.deepEqual([...new Set(seen)].sort(), ['/images/page/forty-winks-001/1.svg', '/images/page/forty-winks-001/2.svg']);
  assertNoConnections(listeners);
}

/**
 * An issue whose page images are the catalogue's own addresses, each answered with a redirect to
 * `listener` over each of `hops` ('https', 'http'), after one page of its own and before one that
 * names the listener outright. The interface sees only the site's addresses and lets them through:
 * what stops each second hop is the web view's, the engine's rules in the app and the browser's
 * policy in browser mode.
 */
function redirectedImages(site, listener, hops) {
  const page = (n) => `${site.url}images/page/forty-winks-001/${n}.svg`;
  return [
    { url: page(1), shows: 'painted' },
    ...hops.map((hop, index) => ({
      url: `${page(index + 2)}?location=${encodeURIComponent(`${hop}://127.0.0.1:${listener.port}/${hop}-hop.jpg`)}`,
      shows: 'failed',
    })),
    { url: `https://127.0.0.1:${listener.port}/named.jpg`, shows: 'refused' },
  ];
}

/**
 * Walks the redirected issue: the site answered each redirecting page with its redirect, every
 * page that left the site failed, and the listener saw no connection.
 */
export async function redirectedImagesJourney(screen, site, listener, hops) {
  const images = redirectedImages(site, listener, hops);
  await walkIssue(screen, site, images);
  const redirected = site.paths((path) => path.startsWith('/images/page/forty-winks-001/') && path.includes('location='));
  assert.equal(new Set(redirected).size, hops.length, `the site's redirects: ${redirected}`);
  assertNoConnections({ listener });
}

// Gives page `arguments[0]`'s image the address `arguments[1]` straight, and reports how its load
// ended: 'failed' or 'loaded'.
const PAST_THE_INTERFACE = `
  const [n, url, done] = arguments;
  const img = document.querySelectorAll('.reader-page-inner')[n - 1].querySelector('img');
  img.addEventListener('error', () => done('failed'), { once: true });
  img.addEventListener('load', () => done('loaded'), { once: true });
  img.src = url;`;

/**
 * The last page of the redirected issue, which the interface refused, given its address past the
 * interface's check (straight onto the reader's own image): only the engine's rules stand between
 * it and the listener. Its load fails, the reader shows it failed, and the listener sees nothing.
 */
export async function bypassedImageJourney(screen, listener, hops) {
  const n = hops.length + 2;
  const url = `https://127.0.0.1:${listener.port}/past-the-interface.jpg`;
  assert.equal(await runAsync(screen, PAST_THE_INTERFACE, n, url), 'failed');
  assert.equal(await pageState(screen, n, url), 'failed');
  assertNoConnections({ listener });
}

/** Every listener that could be bound saw no connection. */
export function assertNoConnections(listeners) {
  for (const listener of Object.values(listeners)) {
    if (listener.port === null) continue;
    assert.equal(listener.connections, 0, `connections to ${listener.host}:${listener.port}`);
  }
}
