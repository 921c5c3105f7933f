// An issue with one page whose scan decodes to gigabytes: 24 000 × 24 000 pixels (2.3 GB as
// decoded pixels) in a PNG of under a megabyte, between two ordinary pages. The reader must show
// the pages around it without its web process going anywhere near its memory limit.
import { existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createDeflate } from 'node:zlib';
import { BAND_COLOURS, pngChunk } from './odd-shapes.mjs';
import { HTML } from './markup.mjs';

export const GIANT_SIZE = 24000;

export const GIANT_SERIES = Object.freeze({
  slug: 'giant-page',
  title: 'Giant Page',
  year: 2026,
  publisher: 'Red Kite',
  genres: 'Drama',
  description: ['One issue with a page far larger than any screen.'],
  issues: [{ slug: 'giant-page-001', title: 'Giant Page 001', number: 1, pages: 3 }],
});

/** The pages: ordinary, giant, ordinary; each two bands of plain colour. */
const PAGES = [
  { width: 1000, height: 1500 },
  { width: GIANT_SIZE, height: GIANT_SIZE },
  { width: 1000, height: 1500 },
];

/** The colour of page `n` (from 1) in its upper (0) or lower (1) half. */
export function giantColour(n, half) {
  return BAND_COLOURS[(n * 2 + half) % BAND_COLOURS.length];
}

// Row by row through deflate, so the 1.7 GB of raw rows never sit in memory: a band's first row
// is written out, every row after it is "same as above" (PNG's Up filter over zero differences).
async function writePng(file, n) {
  const { width, height } = PAGES[n - 1];
  const stride = 1 + width * 3;
  const deflate = createDeflate({ level: 1 });
  const parts = [];
  deflate.on('data', (part) => parts.push(part));
  const ended = new Promise((done, fail) => {
    deflate.on('end', done);
    deflate.on('error', fail);
  });
  const same = Buffer.alloc(stride * 256);
  for (let row = 0; row < stride * 256; row += stride) same[row] = 2;
  for (let y = 0; y < height; ) {
    const half = y < height / 2 ? 0 : 1;
    const first = Buffer.alloc(stride);
    for (let x = 0; x < width; x++) first.set(giantColour(n, half), 1 + x * 3);
    if (!deflate.write(first)) await new Promise((go) => deflate.once('drain', go));
    y++;
    const bandEnd = half === 0 ? Math.ceil(height / 2) : height;
    while (y < bandEnd) {
      const rows = Math.min(256, bandEnd - y);
      if (!deflate.write(same.subarray(0, rows * stride))) await new Promise((go) => deflate.once('drain', go));
      y += rows;
    }
  }
  deflate.end();
  await ended;
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // truecolour
  const png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', header),
    pngChunk('IDAT', Buffer.concat(parts)),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
  writeFileSync(`${file}.part`, png);
  renameSync(`${file}.part`, file);
}

const pageFile = (dir, n) => join(dir, `giant-page-${n}.png`);

/** Makes the pages once into `dir` (a few seconds for the giant one); later starts find them. */
export async function ensureGiantPages(dir) {
  mkdirSync(dir, { recursive: true });
  for (let n = 1; n <= PAGES.length; n++) {
    if (!existsSync(pageFile(dir, n))) await writePng(pageFile(dir, n), n);
  }
}

const pagePath = (_issue, n) => `images/giant/${n}.png`;

/**
 * The site's answer for the giant-page series, its issue and pages (made by `ensureGiantPages`
 * into `dir`), or undefined to let the site answer as usual. Reached through search, like the
 * odd shapes.
 */
export function giantPage(base, path, { issuePage, seriesPage, cover }, dir) {
  if (path === `/category/${GIANT_SERIES.slug}/`) return { type: HTML, body: seriesPage(base, GIANT_SERIES.slug, GIANT_SERIES) };
  if (path === `/images/cover/${GIANT_SERIES.slug}.svg`) return { type: 'image/svg+xml', body: cover(GIANT_SERIES) };
  const issue = GIANT_SERIES.issues[0];
  if (path === `/${issue.slug}/`) return { type: HTML, body: issuePage(base, issue.slug, { series: GIANT_SERIES, issue }, pagePath) };
  const m = /^\/images\/giant\/([1-3])\.png$/.exec(path);
  if (!m || !existsSync(pageFile(dir, Number(m[1])))) return undefined;
  return { type: 'image/png', body: readFileSync(pageFile(dir, Number(m[1]))) };
}
