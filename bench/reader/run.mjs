#!/usr/bin/env node
// Reading at scale: the app against Debian's chromium --app on the same built interface, both
// reading the fixture site's bench issues (full-size JPEG scans) the real way (search → series →
// issue), scrolling at a fixed pace to the end and back. Needs an X display and a Release test
// build (see README.md beside this file):
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/reader/run.mjs --build build/bench
//
// Options: --sizes 20,100,200  --passes 3  --session 30 (0 skips it)  --programs app,chromium
//          --step 200 --every 50 (px per step, ms between steps)  --idle 10000  --json FILE
//          --policy never|on-demand|always (the app's hardware acceleration policy; default: its own)
import { writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { fixtureSite } from '../../e2e/host/fixture-site.mjs';
import { serveDist } from '../../e2e/browser/journey-harness.mjs';
import { memoryOf, peakSampler } from './memory.mjs';
import { OPEN_RESULT, SCROLL_RESULT, START_SCROLL, WATCH_OPEN } from './probes.mjs';
import { startProgram } from './programs.mjs';

const { values } = parseArgs({
  options: {
    build: { type: 'string', default: 'build/bench' },
    sizes: { type: 'string', default: '20,100,200' },
    passes: { type: 'string', default: '3' },
    session: { type: 'string', default: '30' },
    programs: { type: 'string', default: 'app,chromium' },
    step: { type: 'string', default: '200' },
    every: { type: 'string', default: '50' },
    idle: { type: 'string', default: '10000' },
    json: { type: 'string' },
    policy: { type: 'string' },
  },
});
const build = resolve(values.build);
if (values.policy) {
  if (!['never', 'on-demand', 'always'].includes(values.policy)) throw new Error(`unknown policy: ${values.policy}`);
  // A driven test build takes the policy from its environment, which the driver passes on.
  process.env.INKVOYAGE_ACCELERATION_POLICY = values.policy;
}
process.env.INKVOYAGE_BUILD_DIR = build;
const sizes = values.sizes.split(',').map(Number);
const passes = Number(values.passes);
const sessionLength = Number(values.session);
const programs = values.programs.split(',');
const stepPx = Number(values.step);
const everyMs = Number(values.every);
const idleMs = Number(values.idle);
const SIZE_ISSUE = { 20: 'Bench Scans 001', 100: 'Bench Scans 002', 200: 'Bench Scans 003' };
for (const size of sizes) if (!SIZE_ISSUE[size]) throw new Error(`no bench issue of ${size} pages (20, 100 or 200)`);

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const log = (text) => process.stderr.write(`${text}\n`);

/** Polls a page script slowly (the driver's own work would disturb what is measured). */
async function poll(screen, script, what, timeoutMs, ...args) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await screen.run(script, ...args);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(500);
  }
}

async function openSeries(screen, title) {
  await screen.click('.shell-nav-item', 'Search');
  await screen.element('.shell-search-input');
  await screen.type('.shell-search-input', title.toLowerCase());
  await screen.pressEnter('.shell-search-input');
  await screen.click('.shell-comics-grid .shell-comic-card', title);
  await screen.element('.series-title', title);
}

/** Clicks an issue row; returns the in-page timings of the opening. */
async function openIssue(screen, title) {
  await screen.run(WATCH_OPEN);
  await screen.click('.issue-card', title);
  return poll(screen, OPEN_RESULT, `${title} to be drawn`, 120000);
}

async function scroll(program, andBack) {
  const sampler = peakSampler(program.roots);
  await program.screen.run(START_SCROLL, stepPx, everyMs, andBack);
  const result = await poll(program.screen, SCROLL_RESULT, 'the end of the scroll run', 30 * 60000, everyMs);
  return { ...result, peak: sampler.stop() };
}

/** One program reads one issue: open, scroll to the end and back, idle. */
async function readOnce(name, size, site, interfaceOrigin) {
  const program = await startProgram(name, { interfaceOrigin });
  try {
    await openSeries(program.screen, 'Bench Scans');
    const open = await openIssue(program.screen, SIZE_ISSUE[size]);
    await sleep(2000);
    const afterOpen = memoryOf(program.roots());
    const run = await scroll(program, true);
    const atEnd = memoryOf(program.roots());
    await sleep(idleMs);
    const idle = memoryOf(program.roots());
    return { open, afterOpen, run, atEnd, idle };
  } finally {
    await program.close();
    site.clearLog();
  }
}

/** One program reads `count` issues in a row, back to the series after each. */
async function session(name, count, interfaceOrigin) {
  const program = await startProgram(name, { interfaceOrigin });
  const after = [];
  try {
    await openSeries(program.screen, 'Bench Session');
    for (let i = 1; i <= count; i++) {
      await openIssue(program.screen, `Bench Session ${String(i).padStart(3, '0')}`);
      await scroll(program, false);
      await program.screen.click('.reader-back');
      await program.screen.element('.series-title', 'Bench Session');
      await sleep(1000);
      after.push(memoryOf(program.roots()));
      log(`  ${name} session issue ${i}: ${after.at(-1).rss.toFixed(0)} MiB`);
    }
  } finally {
    await program.close();
  }
  return after;
}

const median = (xs) => {
  const s = xs.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (s.length === 0) return NaN;
  const mid = s.length >> 1;
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
};

const site = await fixtureSite({ bench: true });
const dist = await serveDist(join(build, 'dist'));
const results = { sizes: {}, session: {} };
try {
  for (let pass = 0; pass < passes; pass++) {
    for (const size of sizes) {
      // Interleaved, and the order turns each pass, so drift in the machine's load falls on both.
      const order = pass % 2 ? [...programs].reverse() : programs;
      for (const name of order) {
        const r = await readOnce(name, size, site, dist.origin);
        ((results.sizes[size] ??= {})[name] ??= []).push(r);
        log(`pass ${pass + 1} ${size} pages ${name}: first page ${r.open.first.toFixed(0)} ms, ` +
          `end ${r.atEnd.rss.toFixed(0)} MiB, gaps>50 ${r.run.over50}, p95 ${r.run.p95.toFixed(1)} ms`);
      }
    }
  }
  if (sessionLength > 0) {
    for (const name of programs) results.session[name] = await session(name, sessionLength, dist.origin);
  }
} finally {
  await dist.close();
  await site.stop();
}
if (values.json) writeFileSync(values.json, JSON.stringify(results, null, 1));

// Report: medians over the passes, and the app / chromium ratio as the median of paired ratios.
const figures = {
  'click → reader shown (issue page fetched, parsed, drawn)': (r) => r.open.reader,
  'click → page 1 drawn': (r) => r.open.first,
  'click → pages 1–3 drawn': (r) => r.open.three,
  'RSS after open (MiB)': (r) => r.afterOpen.rss,
  'PSS after open (MiB)': (r) => r.afterOpen.pss,
  'RSS peak (MiB)': (r) => r.run.peak.rss,
  'PSS peak (MiB)': (r) => r.run.peak.pss,
  'RSS at end (MiB)': (r) => r.atEnd.rss,
  'PSS at end (MiB)': (r) => r.atEnd.pss,
  'RSS after idle (MiB)': (r) => r.idle.rss,
  'PSS after idle (MiB)': (r) => r.idle.pss,
  'web process RSS at end (MiB)': (r) => r.atEnd.web,
  'rAF gaps > 50 ms': (r) => r.run.over50,
  'rAF gaps > 100 ms': (r) => r.run.over100,
  'rAF gap p95 (ms)': (r) => r.run.p95,
  'scroll schedule slip (%)': (r) => r.run.slip * 100,
};
const [a, b] = programs;
const fmt = (x) => (Number.isFinite(x) ? (Math.abs(x) >= 100 ? x.toFixed(0) : x.toFixed(1)) : '–');
console.log(`\nReading, ${passes} passes, medians; scroll ${stepPx} px every ${everyMs} ms to the end and back` +
  (values.policy ? `; app acceleration policy ${values.policy}` : ''));
for (const size of sizes) {
  const runs = results.sizes[size];
  console.log(`\n${size} pages\n\n| figure | ${programs.join(' | ')} |${b ? ` ${a} / ${b} |` : ''}`);
  console.log(`|---|${programs.map(() => '---|').join('')}${b ? '---|' : ''}`);
  for (const [label, pick] of Object.entries(figures)) {
    const cells = programs.map((name) => fmt(median(runs[name].map(pick))));
    const ratio = b ? median(runs[a].map((r, i) => pick(r) / pick(runs[b][i]))) : NaN;
    console.log(`| ${label} | ${cells.join(' | ')} |${b ? ` ${Number.isFinite(ratio) ? ratio.toFixed(2) : '–'} |` : ''}`);
  }
}
if (sizes.includes(20) && sizes.includes(200)) {
  console.log('\n| growth 20 → 200 pages, MiB per page | web process RSS at end | all processes RSS at end |');
  console.log('|---|---|---|');
  for (const name of programs) {
    const end = (size, key) => median(results.sizes[size][name].map((r) => r.atEnd[key]));
    const per = (key) => (end(200, key) - end(20, key)) / 180;
    console.log(`| ${name} | ${per('web').toFixed(2)} | ${per('rss').toFixed(2)} |`);
  }
}
for (const [name, list] of Object.entries(results.session)) {
  const rss = list.map((m) => m.rss);
  const later = rss.slice(3);
  const mean = later.reduce((x, y) => x + y, 0) / (later.length || 1);
  const spread = later.length ? Math.max(...later.map((x) => Math.abs(x / mean - 1))) * 100 : NaN;
  console.log(`\nsession of ${list.length} issues, ${name}: RSS after each issue (MiB) ${rss.map((x) => x.toFixed(0)).join(' ')}`);
  console.log(`  after the third issue: mean ${mean.toFixed(0)} MiB, within ±${spread.toFixed(1)} %`);
}
