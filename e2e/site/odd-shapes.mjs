// An issue of odd page shapes, as the catalogue's issues can be: a strip many screens tall, a
// wide spread, a tiny spacer, a very large scan, pages changing size in the middle and one page
// that fails. Each page is horizontal bands of plain colours (PNG), so a test can tell from a
// few pixels whether a page shows right: the colour at any height of a page is known.
import { deflateSync, crc32 } from 'node:zlib';
import { HTML } from './markup.mjs';

/** Band colours, distinct enough to tell apart after scaling. */
export const BAND_COLOURS = Object.freeze([
  [230, 25, 75], [60, 180, 75], [255, 225, 25], [0, 130, 200], [245, 130, 48],
  [145, 30, 180], [70, 240, 240], [240, 50, 230], [210, 245, 60], [250, 190, 212],
]);

/** The pages, in order: size and number of bands; `missing` pages answer 404. */
export const ODD_PAGES = Object.freeze([
  { width: 1200, height: 1800, bands: 3 },
  { width: 900, height: 30000, bands: 10 }, // a strip twenty screens tall
  { width: 3600, height: 1200, bands: 4 }, // a spread
  { width: 8, height: 8, bands: 1 }, // a spacer
  { width: 8000, height: 12000, bands: 6 }, // a very large scan
  { width: 1000, height: 1500, bands: 3 },
  { width: 0, height: 0, bands: 0, missing: true },
  { width: 800, height: 1200, bands: 3 },
]);

export const ODD_SERIES = Object.freeze({
  slug: 'odd-shapes',
  title: 'Odd Shapes',
  year: 2026,
  publisher: 'Red Kite',
  genres: 'Drama',
  description: ['One issue whose pages come in every shape the site sends.'],
  issues: [{ slug: 'odd-shapes-001', title: 'Odd Shapes 001', number: 1, pages: ODD_PAGES.length }],
});

/** The colour of page `n` (from 1) at `fraction` of its height (0 top, 1 bottom). */
export function oddColourAt(n, fraction) {
  const page = ODD_PAGES[n - 1];
  const band = Math.min(page.bands - 1, Math.floor(fraction * page.bands));
  return BAND_COLOURS[(band + n) % BAND_COLOURS.length];
}

/** One PNG chunk: length, type, data and checksum. */
export function pngChunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

const made = new Map();

/** The PNG of page `n` (from 1), made once per process; undefined for a missing page. */
export function oddPagePng(n) {
  const page = ODD_PAGES[n - 1];
  if (!page || page.missing) return undefined;
  let png = made.get(n);
  if (png) return png;
  const { width, height } = page;
  const stride = 1 + width * 3;
  // A band's first row is written out; every row after it is "same as above" (PNG's Up filter
  // over zero differences), which deflate packs at once.
  const raw = Buffer.alloc(stride * height);
  let above;
  for (let y = 0; y < height; y++) {
    const colour = oddColourAt(n, (y + 0.5) / height);
    if (colour === above) {
      raw[y * stride] = 2;
      continue;
    }
    above = colour;
    for (let x = 0; x < width; x++) raw.set(colour, y * stride + 1 + x * 3);
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // truecolour
  png = Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    pngChunk('IHDR', header),
    pngChunk('IDAT', deflateSync(raw, { level: 1 })),
    pngChunk('IEND', Buffer.alloc(0)),
  ]);
  made.set(n, png);
  return png;
}

/** Where page `n` of the odd issue lives on a site (without the origin). */
export function oddPagePath(_issue, n) {
  return `images/odd/${n}.png`;
}

/** Page `n` from a path of `oddPagePath`'s form, or undefined when the path is not one. */
export function oddPageNumber(path) {
  const m = /^\/?images\/odd\/([0-9]+)\.png$/.exec(path);
  return m ? Number(m[1]) : undefined;
}

/**
 * The site's answer for the odd-shapes series, its issue, cover and pages, or undefined to let
 * the site answer as usual. The series is reached the real way, through search (the site's search
 * lists it); the front page does not list it. Markup comes from `markup` so the pages are the
 * real site's.
 */
export function oddShapesPage(base, path, { issuePage, seriesPage, cover }) {
  if (path === `/category/${ODD_SERIES.slug}/`) return { type: HTML, body: seriesPage(base, ODD_SERIES.slug, ODD_SERIES) };
  if (path === `/images/cover/${ODD_SERIES.slug}.svg`) return { type: 'image/svg+xml', body: cover(ODD_SERIES) };
  const issue = ODD_SERIES.issues[0];
  if (path === `/${issue.slug}/`) {
    return { type: HTML, body: issuePage(base, issue.slug, { series: ODD_SERIES, issue }, oddPagePath) };
  }
  const n = oddPageNumber(path);
  const png = n === undefined ? undefined : oddPagePng(n);
  return png ? { type: 'image/png', body: png } : undefined;
}
