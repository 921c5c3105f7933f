// Bad input: truncated and mutated captured pages and random markup must give results of the right
// shape from every parser, never an exception. Seeds are fixed so a failure can be replayed.
import { describe, expect, it } from 'vitest';
import { capturedPage, type CapturedPage } from './captured-pages';
import { findCoverImage, isUsableImageUrl } from './cover';
import { findParentSeries, parseIssueImages } from './issue';
import { parseLatestCatalogue, parseSearchResults, stripLabel } from './listing';
import { splitGenres } from './genres';
import { parseIssueLinks, parseSeriesPage } from './series';

function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const fragments = [
  '<', '>', '</', '"', "'", '=', '/', ' ', '\n', '\t', '\u00a0', '\ufeff', '\u0000', '\ud800', 'é',
  '<ul class="list-story categories">', '<ul class="list-story">', '<ul class="LIST-STORY">', '<li>', '</li>',
  '</ul>', '<a href="https://readallcomics.com/category/x/">', '<a href="https://readallcomics.com/">',
  '<a href="/category/y">', '<a href="https://readallcomics.com/issue-1/">', '<a class="cat-title" href="',
  '<a class="book-link" href="https://readallcomics.com/category/z/">', '<a class="latest-chapter">', '</a>',
  '<img class="book-cover" src="//img.test/a.jpg" alt="Alt">', '<img src="https://img.test/logo.png">',
  '<img src="', '<img>', '<div class="cat-publisher">\nPublisher:', '<div class="cat-genres">Genres:',
  '<div class="cat-total-issues"><span class="issue-count">', '</div>', '</span>', '<p>', '</p>',
  '<p>Genres: <strong>', '</strong>', '<h1 class="entry-title">', '<div class="entry-content">', '&amp;',
  '&#', '&#x110000;', '&nbsp', '<!--', '-->', '<noscript>', '</noscript>', '<script>', '</script>',
  '<style>', '<svg>', '<math>', '<template>', '</template>', '<table>', '<tr><td>', '<select>',
  '<textarea>', '<plaintext>', '<frameset>', '<!DOCTYPE html>', '<?xml version="1.0"?>', '<![CDATA[', ']]>',
  'Batman', 'category/', '<br>',
];

function pick<T>(next: () => number, list: readonly T[]): T {
  return list[Math.floor(next() * list.length)]!;
}

function randomMarkup(next: () => number, parts: number): string {
  let html = '';
  for (let i = 0; i < parts; i++) html += pick(next, fragments);
  return html;
}

function mutate(next: () => number, page: string): string {
  const at = () => Math.floor(next() * page.length);
  switch (Math.floor(next() * 5)) {
    case 0:
      return page.slice(0, at());
    case 1: {
      const [a, b] = [at(), at()].sort((x, y) => x - y) as [number, number];
      return page.slice(0, a) + page.slice(b);
    }
    case 2: {
      const [a, b] = [at(), at()].sort((x, y) => x - y) as [number, number];
      return page.slice(0, b) + page.slice(a, Math.min(b, a + 20_000)) + page.slice(b);
    }
    case 3: {
      let text = page;
      for (let i = 0; i < 40; i++) {
        const p = Math.floor(next() * text.length);
        text = text.slice(0, p) + randomMarkup(next, 3) + text.slice(p);
      }
      return text;
    }
    default: {
      const [a, b, c] = [at(), at(), at()].sort((x, y) => x - y) as [number, number, number];
      return page.slice(0, a) + page.slice(b, c) + page.slice(a, b) + page.slice(c);
    }
  }
}

const isText = (value: unknown): value is string => typeof value === 'string';
const isFilled = (value: unknown): boolean => isText(value) && value.trim() !== '' && value === value.trim();

function expectWellFormed(html: string): void {
  const rows = parseLatestCatalogue(html);
  expect(Array.isArray(rows)).toBe(true);
  for (const row of rows) {
    expect(isFilled(row.title)).toBe(true);
    expect(row.seriesSlug.startsWith('category/')).toBe(true);
    expect(row.coverImageUrl.toLowerCase().startsWith('http')).toBe(true);
    for (const key of ['publisher', 'genres'] as const) {
      if (key in row) {
        expect(isText(row[key])).toBe(true);
        splitGenres(row[key]!).forEach((tag) => expect(isFilled(tag)).toBe(true));
      }
    }
    for (const key of ['issueCountLabel', 'latestIssueLabel'] as const) {
      if (key in row) expect(isFilled(row[key])).toBe(true);
    }
  }
  expect(new Set(rows.map((row) => row.seriesSlug)).size).toBe(rows.length);

  const hits = parseSearchResults(html);
  for (const hit of hits) {
    expect(Object.keys(hit).sort()).toEqual(['link', 'title']);
    expect(hit.link).not.toBe('');
    expect(isFilled(hit.title)).toBe(true);
  }
  expect(new Set(hits.map((hit) => hit.link)).size).toBe(hits.length);

  const fields = parseSeriesPage(html);
  expect(Object.keys(fields).sort()).toEqual(['coverImage', 'description', 'genres', 'title']);
  expect(Object.values(fields).every(isText)).toBe(true);

  for (const issue of parseIssueLinks(html)) {
    expect(issue.link).not.toBe('');
    expect(issue.link.endsWith('/')).toBe(false);
    expect(isFilled(issue.title)).toBe(true);
  }

  expect(parseIssueImages(html).every(isText)).toBe(true);

  const cover = findCoverImage(html);
  expect(cover === '' || isUsableImageUrl(cover)).toBe(true);

  const parent = findParentSeries(html);
  if (parent !== null) {
    expect(Object.keys(parent).sort()).toEqual(['slug', 'title']);
    expect(parent.slug.startsWith('category/')).toBe(true);
    expect(parent.title.length).toBeGreaterThanOrEqual(2);
  }
}

const pages: CapturedPage[] = ['front-page', 'series-batman', 'issue-batman-v1-annual-001'];

describe('parsers on bad input', () => {
  it.each(pages.flatMap((page) => [1, 2, 3, 4, 5].map((seed) => [page, seed] as const)))(
    'give well-formed results for a mutated %s (seed %i)',
    (page, seed) => {
      const next = random(seed);
      expectWellFormed(mutate(next, capturedPage(page)));
    },
  );

  it.each([11, 12, 13, 14, 15, 16, 17, 18])('give well-formed results for random markup (seed %i)', (seed) => {
    const next = random(seed);
    for (let i = 0; i < 25; i++) {
      const markup = randomMarkup(next, 1 + Math.floor(next() * 300));
      expectWellFormed(markup);
      expect(isText(stripLabel(markup, 'publisher:'))).toBe(true);
    }
  });

  it('give well-formed results for deeply nested lists and paragraphs', () => {
    const depth = 300;
    const link = '<a href="https://readallcomics.com/category/x/">Series</a>';
    expectWellFormed(`${`<ul class="list-story categories"><li>${link}`.repeat(depth)}`);
    expectWellFormed(`<div class="entry-content">${'<p>Genres: x<table><tr><td>'.repeat(depth)}`);
  });
});
