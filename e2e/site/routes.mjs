// The site's pages and images, as the real site lays them out: the front page, search, the three
// captured pages, the generated catalogue and its images, and the special series (odd shapes,
// giant page, stray images and, with the bench option, the bench series).
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { HTML, frontPage, issuePage, notFoundPage, searchPage, seriesPage } from './markup.mjs';
import { cover, imageFor } from './images.mjs';
import { catalogue } from './catalogue.mjs';
import { ODD_SERIES, oddShapesPage } from './odd-shapes.mjs';
import { GIANT_SERIES, ensureGiantPages, giantPage } from './giant-page.mjs';
import { benchCatalogue, benchPage, ensureBenchImages } from './bench.mjs';
import { STRAY_IMAGES_PATH, strayImagesPage } from './stray-images.mjs';

const pagesDir = join(dirname(fileURLToPath(import.meta.url)), 'pages');
const capturedOrigin = 'https://readallcomics.com/';

/** Captured pages by path; served with the real origin rewritten to the fixture's own. */
const CAPTURED = {
  '/category/batman/': 'series-batman.html',
  '/batman-v1-annual-001/': 'issue-batman-v1-annual-001.html',
};
const CAPTURED_FRONT = 'front-page.html';

const markup = { issuePage, seriesPage, cover };

/**
 * The routes of one site. With `bench` the bench scans are made first (minutes, once per state
 * folder), so the site only listens once it can serve them.
 * @param {{front: 'generated'|'captured', bench?: boolean, stateDir: string}} options
 */
export async function createRoutes({ front, bench, stateDir }) {
  const benchImages = join(stateDir, 'bench-images');
  if (bench) await ensureBenchImages(benchImages);
  // What the site's search looks among: the catalogue, the odd-shapes and giant-page series, and
  // with the bench option the bench series.
  const searchable = [...catalogue, ODD_SERIES, GIANT_SERIES, ...(bench ? benchCatalogue : [])];
  // The giant page is made on its first request (a few seconds), once per state folder.
  const giantDir = join(stateDir, 'giant-pages');
  let giantMade;

  const captured = new Map();
  const capturedPage = (base, file) => {
    let text = captured.get(file);
    if (text === undefined) {
      text = readFileSync(join(pagesDir, file), 'utf8').split(capturedOrigin).join(base);
      captured.set(file, text);
    }
    return text;
  };

  /** The page or image for a path, or undefined. */
  function route(base, path, q) {
    if (path === '/' && q.has('story')) return { type: HTML, body: searchPage(base, q.get('story') ?? '', searchable) };
    const benchAnswer = bench ? benchPage(base, path, benchImages) : undefined;
    if (benchAnswer) return benchAnswer;
    const odd = oddShapesPage(base, path, markup);
    if (odd) return odd;
    const giant = giantPage(base, path, markup, giantDir);
    if (giant) return giant;
    if (path === '/') {
      return { type: HTML, body: front === 'captured' ? capturedPage(base, CAPTURED_FRONT) : frontPage(base) };
    }
    if (CAPTURED[path]) return { type: HTML, body: capturedPage(base, CAPTURED[path]) };
    if (path === STRAY_IMAGES_PATH) return { type: HTML, body: strayImagesPage(base, q.getAll('img')) };
    if (path.startsWith('/images/') || path.startsWith('/wp-content/')) {
      const svg = imageFor(path);
      return svg === undefined ? undefined : { type: 'image/svg+xml', body: svg };
    }
    let m = /^\/category\/([^/]+)\/$/.exec(path);
    if (m) {
      const body = seriesPage(base, m[1]);
      return body === undefined ? undefined : { type: HTML, body };
    }
    m = /^\/([^/]+)\/$/.exec(path);
    if (m) {
      const body = issuePage(base, m[1]);
      return body === undefined ? undefined : { type: HTML, body };
    }
    return undefined;
  }

  /** Answers every request that reaches it: the page, a redirect to its slashed path, or 404. */
  async function handle(req, url, res, ctx) {
    const { base, knobs } = ctx;
    const path = url.pathname;
    const q = url.searchParams;
    if (path.startsWith('/images/giant/')) await (giantMade ??= ensureGiantPages(giantDir));
    const page = route(base, path, q);
    if (!page && !path.endsWith('/') && route(base, `${path}/`, q)) {
      // The real site answers a page URL without its closing slash with a permanent redirect.
      const location = `${base.slice(0, -1)}${path}/${url.search}`;
      res.writeHead(301, { Location: location, 'Content-Type': 'text/plain', 'Content-Length': '0' });
      res.end();
      return true;
    }
    if (!page) {
      await ctx.send(req, res, 404, { 'Content-Type': HTML }, notFoundPage(base), knobs.pace);
      return true;
    }
    await ctx.send(req, res, 200, { 'Content-Type': page.type, ...page.headers }, page.body, knobs.pace);
    return true;
  }

  return { handle };
}
