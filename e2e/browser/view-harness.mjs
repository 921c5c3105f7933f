// Builds a small page around one of the interface's views, serves it and its page images from a
// loopback server that logs every image request, and drives it in Debian's chromium.
import { createServer } from 'node:http';
import { createServer as createSecureServer } from 'node:https';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { build } from 'vite';
import { chromium } from 'playwright-core';
import { ensureCertificates } from '../site/certs.mjs';
import { oddPagePng } from '../site/odd-shapes.mjs';
import { buildDir } from '../shared/fixture-site.mjs';

const repoRoot = resolve(import.meta.dirname, '..', '..');

/** Bundles the page in `dir` (index.html + its script) the way the app is built; returns the output folder. */
export async function buildHarness(dir, { catalogueUrl } = {}) {
  const outDir = mkdtempSync(join(tmpdir(), 'inkvoyage-harness-'));
  // The interface's own build settings, with this page as the root and nothing public copied.
  await build({
    configFile: join(repoRoot, 'vite.config.ts'),
    root: dir,
    publicDir: false,
    logLevel: 'warn',
    base: './',
    server: { fs: { allow: [repoRoot] } },
    build: { outDir, emptyOutDir: true },
    // A harness that serves its own page images stands in for the catalogue site, whose images
    // alone may come from a loopback address.
    ...(catalogueUrl ? { define: { __CATALOGUE_BASE_URL__: JSON.stringify(catalogueUrl) } } : {}),
  });
  return outDir;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.woff2': 'font/woff2' };

/** A page image that shows its number, `width` × `height` (800 × 1200 unless given). */
function pageSvg(name, width = 800, height = 1200) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">` +
    `<rect width="${width}" height="${height}" fill="#334"/><text x="${width / 2}" y="${height / 2}" font-size="120" ` +
    `fill="#ccd" text-anchor="middle">${name}</text></svg>`;
}

/**
 * Serves `root` and, under /pages/, page images named p<N>.svg (800 × 1200) or p<N>-<W>x<H>.svg;
 * any other name there is missing (404); under /odd/, the pages of the odd-shapes issue as
 * <N>.png (e2e/site/odd-shapes.mjs). Every request for a page is logged by name (p<N>…, odd<N>), in
 * arrival order. `root` may be a function giving the folder once it is built. With `secure`, over
 * https with the fixture site's certificate (for 127.0.0.1), so the page can stand in for the
 * catalogue site.
 */
export async function serveHarness(root, { secure = false } = {}) {
  const requests = [];
  const rootOf = typeof root === 'function' ? root : () => root;
  const answer = (req, res) => {
    const root = rootOf();
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    const odd = /^\/odd\/([0-9]+)\.png$/.exec(path);
    if (odd) {
      requests.push(`odd${odd[1]}`);
      const png = oddPagePng(Number(odd[1]));
      if (!png) res.writeHead(404, { 'content-type': 'text/plain' }).end('missing');
      else res.writeHead(200, { 'content-type': 'image/png', 'cache-control': 'no-store' }).end(png);
      return;
    }
    const page = /^\/pages\/([^/]+)\.svg$/.exec(path);
    if (page) {
      requests.push(page[1]);
      const known = /^p\d+(?:-(\d+)x(\d+))?$/.exec(page[1]);
      if (!known) {
        res.writeHead(404, { 'content-type': 'text/plain' }).end('missing');
        return;
      }
      res.writeHead(200, { 'content-type': 'image/svg+xml', 'cache-control': 'no-store' });
      res.end(known[1] ? pageSvg(page[1], Number(known[1]), Number(known[2])) : pageSvg(page[1]));
      return;
    }
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (!file.startsWith(root + sep) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    res.end(readFileSync(file));
  };
  let server;
  if (secure) {
    const certs = ensureCertificates(join(buildDir(), 'fixture-site'));
    server = createSecureServer({ cert: readFileSync(certs.certFile), key: readFileSync(certs.keyFile) }, answer);
  } else {
    server = createServer(answer);
  }
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  return {
    origin: `${secure ? 'https' : 'http'}://127.0.0.1:${port}`,
    requests,
    close: () => new Promise((done) => server.close(done)),
  };
}

/**
 * The reader harness (`reader-harness/`) built and served over https as the catalogue site, so the
 * reader takes its page images from loopback as it takes the catalogue's own. `close()` also
 * removes the build.
 */
export async function serveReaderHarness() {
  let dist;
  const server = await serveHarness(() => dist, { secure: true });
  try {
    dist = await buildHarness(join(import.meta.dirname, 'reader-harness'), { catalogueUrl: `${server.origin}/` });
  } catch (failure) {
    await server.close();
    throw failure;
  }
  return {
    ...server,
    async close() {
      await server.close();
      removeHarness(dist);
    },
  };
}

const chromiumPath = () => process.env.INKVOYAGE_CHROMIUM ?? '/usr/bin/chromium';
const quiet = ['--no-sandbox', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];

/** Debian's chromium, headless, with nothing running in the background. */
export function launchChromium() {
  return chromium.launch({ executablePath: chromiumPath(), headless: true, args: [...quiet, '--disable-gpu'] });
}

/**
 * Debian's chromium as a desktop app window (`--app`) on `url`, with a profile of its own in
 * `profileDir`, on the X display; resolves to the context and the app's page once it has loaded.
 */
export async function launchChromiumApp(url, profileDir, { width = 1180, height = 780 } = {}) {
  const context = await chromium.launchPersistentContext(profileDir, {
    executablePath: chromiumPath(),
    headless: false,
    args: [...quiet, `--app=${url}`, `--window-size=${width},${height}`],
    ignoreDefaultArgs: ['about:blank'],
    ignoreHTTPSErrors: true,
    viewport: null,
  });
  const origin = new URL(url).origin;
  const isApp = (page) => page.url().startsWith(origin);
  const page = context.pages().find(isApp) ?? (await context.waitForEvent('page', { predicate: isApp }));
  await page.waitForLoadState('load');
  return { context, page };
}

export function removeHarness(dir) {
  rmSync(dir, { recursive: true, force: true });
}
