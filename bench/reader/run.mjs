#!/usr/bin/env node
// Reading at scale: the app against Debian's chromium --app on the same built interface, both
// reading the fixture site's bench issues (full-size JPEG scans) the real way (search → series →
// issue), scrolling at a fixed pace to the end and back. Needs an X display and a Release test
// build (see README.md beside this file):
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/reader/run.mjs --build build/bench
//
// Options: --sizes 20,100,200,odd  --passes 3  --session 30 (0 skips it)  --programs app,chromium
//          --session-programs app (who reads the session; default: every program)
//          --step 200 --every 50 (px per step, ms between steps)  --idle 10000  --json FILE
//          --policy never|on-demand|always (the app's hardware acceleration policy; default: its own)
//          --baseline DIR (also read with the app of another build, as the program "baseline")
//          --memory-limit MIB (the app's web process memory limit; the baseline keeps its own)
//          --open-only (each reading only opens its issue: no scroll, no idle)
import { writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { fixtureSite } from '../../e2e/shared/fixture-site.mjs';
import { serveDist } from '../../e2e/browser/journey-harness.mjs';
import { cpuOf, memoryOf, peakSampler } from './memory.mjs';
import { OPEN_RESULT, SCROLL_RESULT, START_SCROLL, TIME_FETCH, WATCH_OPEN } from './probes.mjs';
import { startProgram } from './programs.mjs';
import { printReport } from './report.mjs';

const { values } = parseArgs({
  options: {
    build: { type: 'string', default: 'build/bench' },
    sizes: { type: 'string', default: '20,100,200' },
    passes: { type: 'string', default: '3' },
    session: { type: 'string', default: '30' },
    'session-programs': { type: 'string' },
    programs: { type: 'string', default: 'app,chromium' },
    step: { type: 'string', default: '200' },
    every: { type: 'string', default: '50' },
    idle: { type: 'string', default: '10000' },
    json: { type: 'string' },
    policy: { type: 'string' },
    baseline: { type: 'string' },
    'memory-limit': { type: 'string' },
    'open-only': { type: 'boolean', default: false },
  },
});
const build = resolve(values.build);
if (values.policy) {
  if (!['never', 'on-demand', 'always'].includes(values.policy)) throw new Error(`unknown policy: ${values.policy}`);
  // A driven test build takes the policy from its environment, which the driver passes on.
  process.env.INKVOYAGE_ACCELERATION_POLICY = values.policy;
}
if (values['memory-limit']) {
  if (!(Number(values['memory-limit']) > 0)) throw new Error(`bad memory limit: ${values['memory-limit']}`);
  // Read by a driven test build, like the policy; the baseline is started without it.
  process.env.INKVOYAGE_WEB_MEMORY_LIMIT = values['memory-limit'];
}
process.env.INKVOYAGE_BUILD_DIR = build;
const sizes = values.sizes.split(',');
const passes = Number(values.passes);
const sessionLength = Number(values.session);
const programs = values.programs.split(',');
const baselineBuild = values.baseline ? resolve(values.baseline) : undefined;
if (baselineBuild && !programs.includes('baseline')) programs.splice(1, 0, 'baseline');
const stepPx = Number(values.step);
const everyMs = Number(values.every);
const idleMs = Number(values.idle);
// The issues read, by the name --sizes gives them: the scans, and the odd-shapes issue (a strip,
// a spread, a spacer, a very large scan, sizes changing, a page that fails) beside them.
const ISSUES = {
  20: { series: 'Bench Scans', issue: 'Bench Scans 001', label: '20 pages' },
  100: { series: 'Bench Scans', issue: 'Bench Scans 002', label: '100 pages' },
  200: { series: 'Bench Scans', issue: 'Bench Scans 003', label: '200 pages' },
  odd: { series: 'Odd Shapes', issue: 'Odd Shapes 001', label: 'odd shapes, 8 pages' },
};
for (const size of sizes) if (!ISSUES[size]) throw new Error(`no bench issue ${size} (20, 100, 200 or odd)`);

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
  // A loaded machine can take longer than the journeys' 15 s to show a step.
  await screen.element('.shell-comics-grid .shell-comic-card', title, 60000);
  await screen.click('.shell-comics-grid .shell-comic-card', title);
  await screen.element('.series-title', title, 60000);
}

/** Clicks an issue row; returns the in-page timings of the opening. */
async function openIssue(screen, title) {
  await screen.element('.issue-card', title, 60000);
  await screen.run(WATCH_OPEN);
  await screen.click('.issue-card', title);
  return poll(screen, OPEN_RESULT, `${title} to be drawn`, 120000);
}

async function scroll(program, andBack) {
  const sampler = peakSampler(program.roots);
  const cpuBefore = cpuOf(program.roots());
  await program.screen.run(START_SCROLL, stepPx, everyMs, andBack);
  const result = await poll(program.screen, SCROLL_RESULT, 'the end of the scroll run', 30 * 60000, everyMs);
  const cpuAfter = cpuOf(program.roots());
  const cpu = { all: cpuAfter.all - cpuBefore.all, web: cpuAfter.web - cpuBefore.web };
  return { ...result, peak: sampler.stop(), cpu };
}

/** One program reads one issue: open, scroll to the end and back, idle. */
async function readOnce(name, size, site, interfaceOrigin) {
  const program = await startProgram(name, { interfaceOrigin, baselineBuild });
  try {
    const { series, issue } = ISSUES[size];
    await openSeries(program.screen, series);
    // The issue page's fetch alone, as the interface makes it, to set against the opening.
    const slug = issue.toLowerCase().replaceAll(' ', '-');
    const fetched = await program.screen.session?.executeAsync(TIME_FETCH, `${site.url}${slug}/`) ??
      (await program.screen.page.evaluate(
        ([body, url]) => new Promise((done) => new Function(body).call(null, url, done)),
        [TIME_FETCH, `${site.url}${slug}/`],
      ));
    const open = { ...(await openIssue(program.screen, issue)), fetch: fetched.ms };
    await sleep(2000);
    const afterOpen = memoryOf(program.roots());
    if (values['open-only']) return { open, afterOpen };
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
  const program = await startProgram(name, { interfaceOrigin, baselineBuild });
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

const site = await fixtureSite({ bench: true });
const dist = await serveDist(join(build, 'dist'));
const results = {
  meta: { programs, sizes, labels: Object.fromEntries(sizes.map((s) => [s, ISSUES[s].label])), passes, stepPx, everyMs, policy: values.policy ?? null, memoryLimit: values['memory-limit'] ?? null, date: new Date().toISOString() },
  sizes: {},
  session: {},
};
try {
  for (let pass = 0; pass < passes; pass++) {
    for (const size of sizes) {
      // Interleaved, and the order turns each pass, so drift in the machine's load falls on both.
      const order = pass % 2 ? [...programs].reverse() : programs;
      for (const name of order) {
        const r = await readOnce(name, size, site, dist.origin);
        ((results.sizes[size] ??= {})[name] ??= []).push(r);
        const trace = ['content', 'committed', 'reader', 'requested', 'response', 'loaded', 'painted', 'first', 'three']
          .map((step) => `${step} ${r.open[step]?.toFixed(0) ?? '–'}`).join(', ');
        log(`pass ${pass + 1} ${ISSUES[size].label} ${name}: ${trace} ms; longest frame ` +
          `${r.open.longestFrame.toFixed(0)} ms, ${r.open.framesOver50} over 50 ` +
          `(at, ms: ${r.open.longFrames.map(([at, gap]) => `${at}+${gap}`).join(' ')}); marks ` +
          r.open.marks.map(([name, at]) => `${name} ${at}`).join(', ') + (r.run ? `; end ${r.atEnd.rss.toFixed(0)} MiB, ` +
          `gaps>50 ${r.run.over50}, p95 ${r.run.p95.toFixed(1)} ms` : ''));
      }
    }
  }
  if (sessionLength > 0) {
    const readers = values['session-programs']?.split(',') ?? programs;
    for (const name of readers) results.session[name] = await session(name, sessionLength, dist.origin);
  }
} finally {
  await dist.close();
  await site.stop();
}
if (values.json) writeFileSync(values.json, JSON.stringify(results, null, 1));
printReport(results);
