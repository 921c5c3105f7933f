#!/usr/bin/env node
// The reading benchmark's tables, from its results (run.mjs prints them at the end; this prints
// them again from a --json file: node bench/reader/report.mjs FILE).
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const median = (xs) => {
  const s = xs.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (s.length === 0) return NaN;
  const mid = s.length >> 1;
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
};
const fmt = (x) => (Number.isFinite(x) ? (Math.abs(x) >= 100 ? x.toFixed(0) : x.toFixed(1)) : '–');

const FIGURES = {
  'issue page fetch alone, as the interface makes it, ms': (r) => r.open.fetch,
  'click → issue page fetched and parsed (the interface\'s mark), ms': (r) => r.open.content ?? NaN,
  'click → reader in the document, ms': (r) => r.open.committed ?? NaN,
  'click → reader shown (issue page fetched, parsed, drawn), ms': (r) => r.open.reader,
  'click → page 1 requested, ms': (r) => r.open.requested ?? NaN,
  'click → page 1 received, ms': (r) => r.open.response ?? NaN,
  'click → page 1 arrived (load), ms': (r) => r.open.loaded,
  'click → page 1 painted into its canvas, ms': (r) => r.open.painted ?? NaN,
  'click → page 1 drawn, ms': (r) => r.open.first,
  'click → pages 1–3 drawn, ms': (r) => r.open.three,
  'longest frame while opening, ms': (r) => r.open.longestFrame ?? NaN,
  'frames over 50 ms while opening': (r) => r.open.framesOver50 ?? NaN,
  'RSS after open (MiB)': (r) => r.afterOpen.rss,
  'PSS after open (MiB)': (r) => r.afterOpen.pss,
  'RSS peak (MiB)': (r) => r.run?.peak.rss,
  'PSS peak (MiB)': (r) => r.run?.peak.pss,
  'RSS at end (MiB)': (r) => r.atEnd?.rss,
  'PSS at end (MiB)': (r) => r.atEnd?.pss,
  'RSS after 10 s idle (MiB)': (r) => r.idle?.rss,
  'PSS after 10 s idle (MiB)': (r) => r.idle?.pss,
  'web process RSS at end (MiB)': (r) => r.atEnd?.web,
  'rAF gaps > 50 ms': (r) => r.run?.over50,
  'rAF gaps > 100 ms': (r) => r.run?.over100,
  'rAF gap p95 (ms)': (r) => r.run?.p95,
  'scroll schedule slip (%)': (r) => (r.run ? r.run.slip * 100 : NaN),
  'CPU time of the scroll run, all processes (s)': (r) => r.run?.cpu?.all,
  'CPU time of the scroll run, web process (s)': (r) => r.run?.cpu?.web,
};

/**
 * Medians over the passes per program, and the first program against each other one as the
 * median of the paired ratios (readings of one pass ran side by side).
 */
export function printReport(results) {
  const { programs, sizes, passes, stepPx, everyMs, policy, memoryLimit } = results.meta;
  const [first, ...others] = programs;
  console.log(`\nReading, ${passes} passes, medians; scroll ${stepPx} px every ${everyMs} ms to the end and back` +
    (policy ? `; app acceleration policy ${policy}` : '') +
    (memoryLimit ? `; app web process memory limit ${memoryLimit} MiB` : ''));
  for (const size of sizes) {
    const runs = results.sizes[size];
    if (!runs) continue;
    const ratioHeads = others.map((o) => ` ${first} / ${o} |`).join('');
    const heading = results.meta.labels?.[size] ?? `${size} pages`;
    console.log(`\n${heading}\n\n| figure | ${programs.join(' | ')} |${ratioHeads}`);
    console.log(`|---|${programs.map(() => '---|').join('')}${others.map(() => '---|').join('')}`);
    for (const [label, pick] of Object.entries(FIGURES)) {
      const cells = programs.map((name) => fmt(median((runs[name] ?? []).map(pick))));
      const ratios = others.map((o) => {
        const paired = (runs[first] ?? []).map((r, i) => pick(r) / pick(runs[o]?.[i] ?? {}));
        const ratio = median(paired);
        return ` ${Number.isFinite(ratio) ? ratio.toFixed(2) : '–'} |`;
      });
      console.log(`| ${label} | ${cells.join(' | ')} |${ratios.join('')}`);
    }
  }
  if (results.sizes[20] && results.sizes[200]) {
    console.log('\n| growth from 20 to 200 pages, MiB per page | web process RSS at end | all processes RSS at end |');
    console.log('|---|---|---|');
    for (const name of programs) {
      const end = (size, key) => median(results.sizes[size][name].map((r) => r.atEnd?.[key]));
      const per = (key) => (end(200, key) - end(20, key)) / 180;
      console.log(`| ${name} | ${per('web').toFixed(2)} | ${per('rss').toFixed(2)} |`);
    }
  }
  for (const [name, list] of Object.entries(results.session ?? {})) {
    const rss = list.map((m) => m.rss);
    const later = rss.slice(3);
    const mean = later.reduce((x, y) => x + y, 0) / (later.length || 1);
    const spread = later.length ? Math.max(...later.map((x) => Math.abs(x / mean - 1))) * 100 : NaN;
    console.log(`\nsession of ${list.length} issues, ${name}: RSS after each issue (MiB) ${rss.map((x) => x.toFixed(0)).join(' ')}`);
    if (later.length) console.log(`  from the fourth issue on: mean ${mean.toFixed(0)} MiB, all within ±${spread.toFixed(1)} %`);
  }
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  if (!process.argv[2]) throw new Error('usage: report.mjs RESULTS.json');
  printReport(JSON.parse(readFileSync(process.argv[2], 'utf8')));
}
