import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { parse } from 'parse5';
import { adapter } from 'parse5-htmlparser2-tree-adapter';
import { selectAll } from 'css-select';
import type { AnyNode, Element } from 'domhandler';
import { BENCH_IMAGE_COUNT, benchImageFile, ensureBenchImages } from './bench.mjs';
import { startFixtureSite, type FixtureSite } from './server.mjs';

const certificates = dirname(inject('fixtureSiteLogFile'));
const dom = (html: string) => parse(html, { treeAdapter: adapter, scriptingEnabled: true });
const links = (html: string, query: string, attribute: string) =>
  selectAll<AnyNode, Element>(query, dom(html)).map((e) => e.attribs[attribute] ?? '');
const text = async (url: string) => {
  const response = await fetch(url);
  expect(response.status, url).toBe(200);
  return response.text();
};

describe('the bench part of the site', () => {
  let scratch: string;
  let imagesDir: string;
  let bench: FixtureSite;
  let plain: FixtureSite;

  beforeAll(async () => {
    // Small stand-ins for the scans, already in place: the site must take them as they are.
    scratch = mkdtempSync(join(tmpdir(), 'fixture-bench-'));
    imagesDir = join(scratch, 'bench-images');
    mkdirSync(imagesDir);
    for (let n = 1; n <= BENCH_IMAGE_COUNT; n++) {
      execFileSync('convert', ['-size', '20x30', `xc:rgb(${n * 10},0,0)`, `jpeg:${benchImageFile(imagesDir, n)}`]);
    }
    for (const name of ['ca.pem', 'ca.key', 'server.pem', 'server.key']) {
      execFileSync('cp', [join(certificates, name), scratch]);
    }
    bench = await startFixtureSite({ port: 0, stateDir: scratch, bench: true, logFile: join(scratch, 'a.log') });
    plain = await startFixtureSite({ port: 0, stateDir: scratch, logFile: join(scratch, 'b.log') });
  });
  afterAll(async () => {
    await bench?.close();
    await plain?.close();
    rmSync(scratch, { recursive: true, force: true });
  });

  it('keeps scans already made', async () => {
    const before = readFileSync(benchImageFile(imagesDir, 3));
    await ensureBenchImages(imagesDir);
    expect(readFileSync(benchImageFile(imagesDir, 3)).equals(before)).toBe(true);
  });

  it('reaches the bench issues the real way: search, series, issue', async () => {
    const hits = links(await text(`${bench.url}?story=bench&s=&type=comic`), 'ul.list-story.categories a', 'href');
    expect(new Set(hits)).toEqual(
      new Set([
        `${bench.url}category/bench-scans/`,
        `${bench.url}category/bench-session/`,
        ...['001', '002', '003'].map((n) => `${bench.url}bench-scans-${n}/`),
        ...Array.from({ length: 30 }, (_, i) => `${bench.url}bench-session-${String(i + 1).padStart(3, '0')}/`),
      ]),
    );
    const series = await text(`${bench.url}category/bench-scans/`);
    expect(links(series, 'ul.list-story > ul.list-story a', 'href')).toEqual(
      ['003', '002', '001'].map((n) => `${bench.url}bench-scans-${n}/`),
    );
    expect(links(series, 'img', 'src')[1]).toBe(`${bench.url}images/cover/bench-scans.svg`);
    expect((await fetch(`${bench.url}images/cover/bench-scans.svg`)).headers.get('content-type')).toBe('image/svg+xml');
  });

  it.each([
    ['bench-scans-001', 20],
    ['bench-scans-002', 100],
    ['bench-scans-003', 200],
    ['bench-session-030', 20],
  ])('names %s pages of its own, %i of them, served as cacheable JPEG scans', async (slug, count) => {
    const pages = links(await text(`${bench.url}${slug}/`), 'img', 'src').slice(1);
    expect(pages).toEqual(Array.from({ length: count }, (_, i) => `${bench.url}images/bench/${slug}/${i + 1}.jpg`));
    const response = await fetch(pages[16]!);
    expect(response.headers.get('content-type')).toBe('image/jpeg');
    expect(response.headers.get('cache-control')).toBe('public, max-age=86400');
    // The sixteen scans take turns: page 17 shows the first again.
    expect(Buffer.from(await response.arrayBuffer()).equals(readFileSync(benchImageFile(imagesDir, 1)))).toBe(true);
    expect((await fetch(`${bench.url}images/bench/${slug}/${count + 1}.jpg`)).status).toBe(404);
  });

  it('is not there without the bench option, and leaves the rest of the site as it was', async () => {
    for (const path of ['category/bench-scans/', 'bench-scans-001/', 'images/bench/bench-scans-001/1.jpg']) {
      expect((await fetch(`${plain.url}${path}`)).status).toBe(404);
    }
    expect(links(await text(`${plain.url}?story=bench`), 'ul.list-story.categories a', 'href')).toEqual([]);
    const same = async (path: string) =>
      expect((await text(`${bench.url}${path}`)).split(bench.url).join('/')).toBe(
        (await text(`${plain.url}${path}`)).split(plain.url).join('/'),
      );
    for (const path of ['', '?story=orchard', '?story=odd%20shapes', 'category/forty-winks/', 'forty-winks-001/']) {
      await same(path);
    }
  });
});
