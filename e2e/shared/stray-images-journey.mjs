// An issue whose page images point into the user's own machine: other ports and addresses of it,
// its names, plain http. Listeners count every connection; none may come, while the catalogue's own
// images (one of them named over plain http) load over https. Both tiers walk the same journey.
import assert from 'node:assert/strict';
import { strayImagesSlug } from '../site/stray-images.mjs';
import { countingListener } from './counting-listener.mjs';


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
 * Saves the stray issue as a favourite, opens it from the Favourites page and walks its pages:
 * each refused page shows its block and alternative text without an address; the site's pages are
 * painted; no listener saw a connection; the site saw both its images.
 */
export async function strayImagesJourney(screen, site, listeners) {
  const images = strayImages(site, listeners);
  const favourite = { title: 'Stray Images 001', link: strayImagesSlug(images.map((image) => image.url)) };
  await screen.run('localStorage.setItem("comic_favs_v2", arguments[0])', JSON.stringify([favourite]));
  await screen.restart();
  await screen.click('.shell-nav-item', 'Favourites');
  site.clearLog();
  await screen.click('.shell-comic-card', favourite.title);
  await screen.element('.reader-page');
  assert.equal(await screen.count('.reader-page'), images.length);
  for (const [index, image] of images.entries()) {
    const expected = image.loads ? 'painted' : 'refused';
    await screen.waitFor(
      `const state = (() => {${PAGE_STATE}})(); return state === 'waiting' ? null : state;`,
      `page ${index + 1} (${image.url}) to load or fail`,
      20000,
      index + 1,
    );
    const state = await screen.run(`return (() => {${PAGE_STATE}})();`, index + 1);
    assert.equal(state, expected, `page ${index + 1}: ${image.url}`);
    if (!image.loads) {
      assert.equal(await screen.text(`.reader-page:nth-child(${index + 1}) .reader-page-foot`), `${index + 1} / ${images.length}`);
    }
  }
  const names = await screen.run(
    `return [...document.querySelectorAll('.reader-page-inner[data-shows="image"] > img')].map((img) => img.alt)`,
  );
  assert.deepEqual(
    names,
    images.flatMap((image, index) => (image.loads ? [] : [`Page ${index + 1}`])),
  );
  const seen = site.paths((path) => path.startsWith('/images/page/forty-winks-001/'));
  assert.deepEqual([...new Set(seen)].sort(), ['/images/page/forty-winks-001/1.svg', '/images/page/forty-winks-001/2.svg']);
  assertNoConnections(listeners);
}

/** Every listener that could be bound saw no connection. */
export function assertNoConnections(listeners) {
  for (const listener of Object.values(listeners)) {
    if (listener.port === null) continue;
    assert.equal(listener.connections, 0, `connections to ${listener.host}:${listener.port}`);
  }
}
