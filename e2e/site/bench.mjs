// The reading benchmark's part of the site, served only when the site starts with the bench
// option: issues of 20, 100 and 200 realistic page scans, and a series of thirty 20-page issues
// for a long session. The scans are sixteen noisy 1988 × 3056 JPEGs of about 600 KB, made once
// with ImageMagick into the state folder; every page has an address of its own (as on the real
// site), so no two pages share an image in a browser's cache.
import { execFile } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, renameSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { issueNumber } from './catalogue.mjs';
import { cover } from './images.mjs';
import { HTML, issuePage, seriesPage } from './markup.mjs';

export const BENCH_IMAGE_COUNT = 16;
export const BENCH_IMAGE_WIDTH = 1988;
export const BENCH_IMAGE_HEIGHT = 3056;

function issues(seriesSlug, baseName, pageCounts) {
  return pageCounts.map((pages, i) => ({
    slug: `${seriesSlug}-${issueNumber(i + 1)}`,
    title: `${baseName} ${issueNumber(i + 1)}`,
    number: i + 1,
    pages,
  }));
}

/** The benchmark's series, in the catalogue's shape. */
export const benchCatalogue = Object.freeze([
  {
    slug: 'bench-scans',
    title: 'Bench Scans',
    year: 2026,
    publisher: 'Lantern Works',
    genres: 'Drama',
    description: ['Three issues of full-size scans: 20, 100 and 200 pages.'],
    issues: issues('bench-scans', 'Bench Scans', [20, 100, 200]),
  },
  {
    slug: 'bench-session',
    title: 'Bench Session',
    year: 2026,
    publisher: 'Lantern Works',
    genres: 'Drama',
    description: ['Thirty issues of twenty full-size scans, read one after another.'],
    issues: issues('bench-session', 'Bench Session', Array(30).fill(20)),
  },
]);

const seriesBySlug = new Map(benchCatalogue.map((s) => [s.slug, s]));
const issueBySlug = new Map();
for (const s of benchCatalogue) for (const issue of s.issues) issueBySlug.set(issue.slug, { series: s, issue });

export const findBenchSeries = (slug) => seriesBySlug.get(slug);
export const findBenchIssue = (slug) => issueBySlug.get(slug);

/** Where page `n` of a bench issue lives on the site (without the origin). */
export function benchPagePath(issue, n) {
  return `images/bench/${issue.slug}/${n}.jpg`;
}

/** The scan file that page `n` shows: the sixteen take turns. */
export function benchImageFile(imagesDir, n) {
  return join(imagesDir, `scan-${String(((n - 1) % BENCH_IMAGE_COUNT) + 1).padStart(2, '0')}.jpg`);
}

/** The scan bytes for a bench image path, or undefined when the path names no bench page. */
export function benchImageFor(imagesDir, path) {
  const m = /^\/images\/bench\/([a-z0-9-]+)\/([0-9]+)\.jpg$/.exec(path);
  if (!m) return undefined;
  const found = findBenchIssue(m[1]);
  const n = Number(m[2]);
  if (!found || n < 1 || n > found.issue.pages) return undefined;
  return readFileSync(benchImageFile(imagesDir, n));
}

/**
 * The bench's answer for a path, or undefined to let the site answer as usual: the bench series'
 * series and issue pages, covers and scans (the site's search lists the series). Scans may be
 * cached for a day, as image hosts allow.
 */
export function benchPage(base, path, imagesDir) {
  let m = /^\/category\/([^/]+)\/$/.exec(path);
  if (m && findBenchSeries(m[1])) return { type: HTML, body: seriesPage(base, m[1], findBenchSeries(m[1])) };
  m = /^\/images\/cover\/([a-z0-9-]+)\.svg$/.exec(path);
  if (m && findBenchSeries(m[1])) return { type: 'image/svg+xml', body: cover(findBenchSeries(m[1])) };
  m = /^\/([^/]+)\/$/.exec(path);
  if (m && findBenchIssue(m[1])) {
    return { type: HTML, body: issuePage(base, m[1], findBenchIssue(m[1]), benchPagePath) };
  }
  const scan = benchImageFor(imagesDir, path);
  if (scan) return { type: 'image/jpeg', body: scan, headers: { 'Cache-Control': 'public, max-age=86400' } };
  return undefined;
}

// Four panel layouts, as rectangles in a 1988 × 3056 page with 60 px margins.
const LAYOUTS = [
  ['60,60 1928,1000', '60,1040 980,2000', '1010,1040 1928,2000', '60,2040 1928,2996'],
  ['60,60 980,1500', '1010,60 1928,1500', '60,1540 1928,2996'],
  ['60,60 1928,720', '60,760 1928,1420', '60,1460 980,2996', '1010,1460 1928,2996'],
  ['60,60 1300,1200', '1330,60 1928,1200', '60,1240 680,2996', '710,1240 1928,2996'],
];

function makeScan(file, index) {
  const panels = LAYOUTS[index % LAYOUTS.length].flatMap((box) => ['-draw', `rectangle ${box}`]);
  const partial = `${file}.part`;
  const args = [
    '-seed', String(1000 + index),
    '-size', `${BENCH_IMAGE_WIDTH}x${BENCH_IMAGE_HEIGHT}`, 'plasma:fractal',
    '-blur', '0x2', '-attenuate', '0.25', '+noise', 'Gaussian',
    '-fill', 'none', '-stroke', 'black', '-strokewidth', '10', ...panels,
    '-quality', '80', `jpeg:${partial}`,
  ];
  return new Promise((done, fail) => {
    execFile('convert', args, (error) => {
      if (error) {
        fail(new Error(`ImageMagick could not make ${file}: ${error.message}`));
        return;
      }
      renameSync(partial, file);
      done();
    });
  });
}

/**
 * Makes the sixteen scans in `imagesDir` unless they are there already (a file only takes its
 * final name once it is whole). Two at a time: the machines this runs on are small.
 */
export async function ensureBenchImages(imagesDir) {
  mkdirSync(imagesDir, { recursive: true });
  const missing = [];
  for (let i = 0; i < BENCH_IMAGE_COUNT; i++) {
    const file = benchImageFile(imagesDir, i + 1);
    if (!existsSync(file) || statSync(file).size === 0) missing.push([file, i]);
  }
  const work = async () => {
    for (let next = missing.shift(); next; next = missing.shift()) await makeScan(...next);
  };
  await Promise.all([work(), work()]);
}
