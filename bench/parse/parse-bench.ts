// Parse benchmark: for each captured real page, the median time of what the app does with it
// (parse + extract) against a bare parse5 parse of the same text, and their ratio.
// Run with bench/parse/run [RUNS].
import { readFileSync } from 'node:fs';
import { parse } from 'parse5';
import { parseHtml } from '../../ui/site/html';
import { findParentSeries, parseIssueImages } from '../../ui/site/issue';
import { parseLatestCatalogue } from '../../ui/site/listing';
import { findCoverImage } from '../../ui/site/cover';
import { parseSeriesDetail } from '../../ui/site/series';

interface Case {
  page: string;
  work: string;
  extract: (html: string) => unknown;
}

const cases: Case[] = [
  { page: 'front-page', work: 'parseLatestCatalogue', extract: parseLatestCatalogue },
  { page: 'series-batman', work: 'parseSeriesDetail', extract: parseSeriesDetail },
  { page: 'issue-batman-v1-annual-001', work: 'parseIssueImages', extract: parseIssueImages },
  { page: 'issue-batman-v1-annual-001', work: 'findParentSeries', extract: findParentSeries },
  { page: 'issue-batman-v1-annual-001', work: 'findCoverImage', extract: findCoverImage },
];

const runs = Math.max(5, Number(process.argv[2] ?? 31));

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)]!;
}

function time(fn: () => unknown): number {
  const start = performance.now();
  fn();
  return performance.now() - start;
}

const fmt = (ms: number) => ms.toFixed(1).padStart(7);

console.log(`runs per measurement: ${runs} (after 5 warm-up rounds), interleaved in rotating order`);
console.log(
  'page                         KB  work                  bare parse5  +adapter  parse+extract  ratio',
);
for (const { page, work, extract } of cases) {
  const html = readFileSync(new URL(`../../e2e/site/pages/${page}.html`, import.meta.url), 'utf8');
  const bare: number[] = [];
  const adapted: number[] = [];
  const full: number[] = [];
  const measures: [number[], () => unknown][] = [
    [bare, () => parse(html)],
    [adapted, () => parseHtml(html)],
    [full, () => extract(html)],
  ];
  // The order rotates each round so that garbage collection left by one measurement does not
  // always fall on the same next one.
  for (let i = 0; i < runs + 5; i++) {
    for (let k = 0; k < measures.length; k++) {
      const [into, fn] = measures[(i + k) % measures.length]!;
      const ms = time(fn);
      if (i >= 5) into.push(ms);
    }
  }
  // Keeps the tree adapter honest: the extraction must produce something on a real page.
  if (JSON.stringify(extract(html)).length < 10) throw new Error(`${work} found nothing in ${page}`);
  const [mb, ma, mf] = [median(bare), median(adapted), median(full)];
  console.log(
    `${page.padEnd(27)} ${String(Math.round(html.length / 1024)).padStart(4)}  ${work.padEnd(20)} ${fmt(mb)} ms ${fmt(ma)} ms ${fmt(mf)} ms  ${(mf / mb).toFixed(2).padStart(5)}`,
  );
}
