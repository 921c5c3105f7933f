#!/usr/bin/env node
// Start-up and memory of the app against the engine's floor (a bare WebKitGTK window with the
// app's web view settings, bench/startup/bare_window.cpp) and against Debian's chromium in --app
// mode on the same dist/, in one interleaved run. Needs an X display (run under xvfb-run) and a
// Release build with the benchmark and test options, whose catalogue is the fixture site (see
// docs/performance.md):
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DINKVOYAGE_BENCH=ON \
//         -DINKVOYAGE_TEST_BUILD=ON -DINKVOYAGE_CATALOGUE_URL=https://127.0.0.1:18529/ \
//         -DINKVOYAGE_TEST_CA_FILE=$PWD/build/bench/fixture-site/ca.pem
//   cmake --build build/bench
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/startup/run.mjs --runs 10
//
// For each start, read from the screen's pixels (bench/startup/frame_watch.cpp): process start
// until the first frame on the screen that shows the page (for the app and chromium, the shell
// with Home's violet hero; for the bare window, its trivial page), and the CPU time all the
// program's processes used until then. From page scripts: the frame after the shell became live
// (its controls answer: drawn by the interface's script, or taken over from its markup), and,
// for the app and chromium, the frame after Home's catalogue cards from the fixture site are in
// the document (the time from the shell on screen to them). Memory: RSS and PSS summed over the
// process and all its descendants, 3 s after the last of these. Each round runs the programs in a
// rotating order; ratios are taken per round and their medians printed.
// --breakdown adds the bare engine window showing the same dist/ in browser mode (bare_window
// --serve), which parts the app's own cost into the interface's and the host's (it cannot reach
// the fixture site: no cards). --compare DIR adds the app of another build made the same way
// (an older commit, say) to the same rounds. --frames DIR saves each program's first frame of the
// last round there (PNG).

import { execFileSync, spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, extname } from 'node:path';
import { describeFirstFrameBytes, firstFrameBytes } from './first-frame-bytes.mjs';
import { spkiHash } from '../../e2e/site/certs.mjs';
import { catalogueUrl, fixtureSite } from '../../e2e/shared/fixture-site.mjs';

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}
const build = resolve(option('--build', 'build/bench'));
const binary = resolve(option('--binary', join(build, 'host/inkvoyage')));
const bare = resolve(option('--bare', join(build, 'bench/startup/inkvoyage_bare_window')));
const watch = resolve(option('--watch', join(build, 'bench/startup/inkvoyage_frame_watch')));
const dist = resolve(option('--dist', join(build, 'dist')));
const runs = Number(option('--runs', '10'));
const chromiumPath = option('--chromium', '/usr/bin/chromium');
const breakdown = process.argv.includes('--breakdown');
const compare = option('--compare', null);
const framesDir = option('--frames', null);
const settleMs = 3000;
const markWaitMs = 30000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const nowMs = () => Number(process.hrtime.bigint()) / 1e6; // CLOCK_MONOTONIC, like the programs'

const ticksPerMs = 100 / 1000; // USER_HZ

function processTable() {
  const children = new Map();
  const names = new Map();
  const cpu = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const ppid = Number(fields[1]);
      names.set(Number(name), stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')));
      cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / ticksPerMs);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch {
      // the process ended meanwhile
    }
  }
  return { children, names, cpu };
}

/** CPU time (user + system) used so far by a process and all its descendants, in ms. */
function cpuOf(root) {
  const table = processTable();
  return descendants(root, table).reduce((sum, pid) => sum + (table.cpu.get(pid) ?? 0), 0);
}

function descendants(root, table = processTable()) {
  const all = [];
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    all.push(pid);
    queue.push(...(table.children.get(pid) ?? []));
  }
  return all;
}

// Per process kind, so the app and the engine can be compared UI process to UI process.
function kindOf(name) {
  if (/WebKitWebProces/.test(name)) return 'web';
  if (/WebKitNetworkPr/.test(name)) return 'network';
  if (/^(inkvoyage|inkvoyage_bare_)/.test(name)) return 'ui';
  return 'other';
}

function memoryOf(root) {
  const table = processTable();
  const pids = descendants(root, table);
  const kinds = {};
  let rss = 0;
  let pss = 0;
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const r = Number(/^Rss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0) / 1024;
      const p = Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0) / 1024;
      rss += r;
      pss += p;
      const kind = kindOf(table.names.get(pid) ?? '');
      kinds[kind] = (kinds[kind] ?? 0) + r;
    } catch {
      // kernel threads or ended processes
    }
  }
  return { rss, pss, processes: pids.length, kinds };
}

function stopTree(root) {
  for (const pid of descendants(root).reverse()) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

const exited = (child) =>
  new Promise((r) => (child.exitCode !== null || child.signalCode !== null ? r() : child.on('exit', r)));

async function waitFor(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out: ${what}`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

function settable() {
  let resolve;
  const promise = new Promise((r) => (resolve = r));
  return { promise, resolve };
}

/** Lines "<name> <monotonic ms>" a stream prints, as a promise per name. */
function marksOf(stream, names) {
  const waiting = Object.fromEntries(names.map((name) => [name, settable()]));
  let text = '';
  stream.on('data', (chunk) => {
    text += chunk;
    for (const match of text.matchAll(/^([a-z-]+) ([\d.]+)$/gm)) waiting[match[1]]?.resolve(Number(match[2]));
  });
  return Object.fromEntries(names.map((name) => [name, waiting[name].promise]));
}

/**
 * Starts the pixel watcher once the screen no longer shows the previous program's page; resolves
 * to its "shown" time as a promise and a way to end it.
 */
async function startWatch(save) {
  for (let attempt = 0; ; attempt++) {
    const watcher = spawn(watch, save ? ['--save', save] : [], { stdio: ['ignore', 'pipe', 'pipe'] });
    let errors = '';
    watcher.stderr.on('data', (chunk) => (errors += chunk));
    const marks = marksOf(watcher.stdout, ['shown']);
    const ready = new Promise((res, rej) => {
      watcher.stdout.on('data', (chunk) => String(chunk).includes('ready') && res());
      watcher.on('exit', (code) => rej(Object.assign(new Error(`frame_watch: ${errors.trim()}`), { code })));
    });
    try {
      await waitFor(ready, 10000, 'frame_watch ready');
      return { shown: marks.shown, stop: () => watcher.kill('SIGKILL') };
    } catch (failure) {
      if (failure.code !== 2 || attempt >= 20) throw failure;
      await sleep(250); // the last window is still going
    }
  }
}

function profileEnv(profile) {
  return {
    ...process.env,
    XDG_CONFIG_HOME: join(profile, 'config'),
    XDG_CACHE_HOME: join(profile, 'cache'),
    XDG_DATA_HOME: join(profile, 'data'),
  };
}

/**
 * One start of a program: `launch()` spawns it and gives its page's marks; `live` and `cards`
 * say whether it reports them ("live", "cards").
 */
async function measuredStart(what, launch, { live, cards, save }) {
  const watcher = await startWatch(save);
  const start = nowMs();
  const { child, marks } = launch();
  const failed = new Promise((_, rej) => child.on('exit', (code) => rej(new Error(`${what} exited with ${code}`))));
  failed.catch(() => {});
  try {
    const shown = await waitFor(Promise.race([watcher.shown, failed]), markWaitMs, `${what} on screen`);
    const cpu = cpuOf(child.pid);
    const liveAt = live ? await waitFor(Promise.race([marks.live, failed]), markWaitMs, `${what} live`) : NaN;
    const cardsAt = cards ? await waitFor(Promise.race([marks.cards, failed]), markWaitMs, `${what} cards`) : NaN;
    await sleep(settleMs);
    return { shown: shown - start, cpu, live: liveAt - start, cards: cardsAt - shown, ...memoryOf(child.pid) };
  } finally {
    watcher.stop();
    stopTree(child.pid);
    await exited(child);
  }
}

function programStart(program, args, profile) {
  return () => {
    const child = spawn(program, args, { env: profileEnv(profile), stdio: ['ignore', 'pipe', 'ignore'] });
    return { child, marks: marksOf(child.stdout, ['live', 'cards']) };
  };
}

// The same two moments as the app's page script (host/src/bridge/relay_script.cpp), posted to
// the serving process. Put before the document's content policy, which covers only what follows.
const markScript = `<script>(() => {
  const mark = (name) => requestAnimationFrame(() => setTimeout(() => fetch('/__mark?' + name, { method: 'POST' })));
  const seen = new Set();
  const watch = new MutationObserver(() => {
    const root = document.getElementById('root');
    if (!seen.has('live') && document.querySelector('.app-shell') && root && !root.hasAttribute('aria-busy')) {
      seen.add('live');
      mark('live');
    }
    if (!seen.has('cards') && document.querySelector('.shell-home .shell-comic-card')) {
      seen.add('cards');
      mark('cards');
    }
    if (seen.size === 2) watch.disconnect();
  });
  watch.observe(document, { childList: true, subtree: true, attributes: true, attributeFilter: ['aria-busy'] });
})();</script>`;

// Serves dist/ over loopback for chromium; the document gets the mark script.
function serveDist() {
  let onMark = () => {};
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
    '.png': 'image/png', '.svg': 'image/svg+xml', '.woff2': 'font/woff2' };
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname === '/__mark') {
      onMark(url.search.slice(1), nowMs());
      res.end();
      return;
    }
    const file = join(dist, url.pathname === '/' ? 'index.html' : url.pathname);
    if (!file.startsWith(dist) || !existsSync(file)) {
      res.statusCode = 404;
      res.end();
      return;
    }
    let body = readFileSync(file);
    if (file.endsWith('index.html')) body = body.toString().replace('<head>', `<head>${markScript}`);
    res.setHeader('content-type', types[extname(file)] ?? 'application/octet-stream');
    res.end(body);
  });
  return new Promise((r) =>
    server.listen(0, '127.0.0.1', () =>
      r({ server, port: server.address().port, marks: (fn) => (onMark = fn) })));
}

function chromiumStart(page, profile, certificateKey) {
  return () => {
    const waiting = { live: settable(), cards: settable() };
    page.marks((name, at) => waiting[name]?.resolve(at));
    const args = [`--app=http://127.0.0.1:${page.port}/`, `--user-data-dir=${profile}`,
      '--no-first-run', '--no-default-browser-check', '--window-size=1180,780',
      '--disable-component-update', '--password-store=basic',
      `--ignore-certificate-errors-spki-list=${certificateKey}`];
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    const child = spawn(chromiumPath, args, { stdio: 'ignore' });
    return { child, marks: { live: waiting.live.promise, cards: waiting.cards.promise } };
  };
}

const median = (values) => {
  const sorted = values.filter((v) => !Number.isNaN(v)).sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

function cacheValue(dir, name) {
  const cache = readFileSync(join(dir, 'CMakeCache.txt'), 'utf8');
  return new RegExp(`^${name}:[A-Z]+=(.*)$`, 'm').exec(cache)?.[1].trim();
}

for (const [what, file] of [['app', binary], ['bare engine window', bare], ['frame watcher', watch],
  ['dist', join(dist, 'index.html')]]) {
  if (!existsSync(file)) throw new Error(`no ${what} at ${file}: build the benchmark configuration first`);
}
if (cacheValue(build, 'INKVOYAGE_TEST_BUILD') !== 'ON') {
  throw new Error(`${build} is not a test build: configure it with -DINKVOYAGE_TEST_BUILD=ON (the fixture site's CA)`);
}
process.env.INKVOYAGE_BUILD_DIR = build;
if (compare && cacheValue(resolve(compare), 'INKVOYAGE_CATALOGUE_URL') !== catalogueUrl()) {
  throw new Error(`${compare} was built for another catalogue URL than ${catalogueUrl()}`);
}

const profiles = {};
for (const name of ['app', 'engine', 'chromium', 'interface', 'compared']) {
  profiles[name] = mkdtempSync(join(tmpdir(), `inkvoyage-bench-${name}-`));
}
const site = await fixtureSite();
await site.start();
const page = await serveDist();
const certificateKey = spkiHash(join(site.stateDir, 'server.pem'));
const appArgs = ['--bench-first-frame', '--bench-stay'];
// The bare window is only watched on the screen; the others report the live shell and the cards.
const programs = {
  app: { launch: programStart(binary, appArgs, profiles.app), live: true, cards: true },
  engine: { launch: programStart(bare, [], profiles.engine) },
  chromium: { launch: chromiumStart(page, profiles.chromium, certificateKey), live: true, cards: true },
};
if (breakdown) programs.interface = { launch: programStart(bare, ['--serve', dist], profiles.interface) };
if (compare) {
  const other = resolve(compare, 'host/inkvoyage');
  if (!existsSync(other)) throw new Error(`no app at ${other}`);
  programs.compared = { launch: programStart(other, appArgs, profiles.compared), live: true, cards: true };
}
const names = Object.keys(programs);
const results = Object.fromEntries(names.map((name) => [name, []]));
const frame = (name) => (framesDir ? join(resolve(framesDir), `${name}.ppm`) : undefined);
// A busy X server refuses a connection now and then, which ends a start early: such a start is
// tried once more.
async function run(name, save) {
  try {
    return await measuredStart(name, programs[name].launch, { ...programs[name], save });
  } catch (failure) {
    console.error(`${name}: ${failure.message}; trying again`);
    return measuredStart(name, programs[name].launch, { ...programs[name], save });
  }
}
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const loads = [load()];
try {
  if (framesDir) mkdirSync(resolve(framesDir), { recursive: true });
  // One warm-up run each fills the profiles and the page cache; it is not counted.
  for (const name of names) await run(name);
  for (let i = 0; i < runs; i++) {
    const order = names.map((_, k) => names[(i + k) % names.length]);
    for (const name of order) results[name].push(await run(name, i === runs - 1 ? frame(name) : undefined));
    loads.push(load());
    console.error(`run ${i + 1}/${runs} (load ${loads.at(-1)}): ` +
      names.map((n) => `${n} ${results[n].at(-1).shown.toFixed(0)} ms`).join(', '));
  }
} finally {
  page.server.close();
  await site.stop();
  for (const dir of Object.values(profiles)) rmSync(dir, { recursive: true, force: true });
}
if (framesDir) {
  for (const name of names) {
    const ppm = frame(name);
    execFileSync('convert', [ppm, ppm.replace(/\.ppm$/, '.png')]);
    rmSync(ppm);
  }
}

const keys = ['shown', 'cpu', 'cards', 'live', 'rss', 'pss', 'processes'];
const summary = {};
for (const name of names) {
  const list = results[name];
  const kinds = {};
  for (const kind of ['ui', 'web', 'network', 'other']) {
    const values = list.map((r) => r.kinds[kind] ?? 0);
    if (values.some((v) => v > 0)) kinds[kind] = median(values);
  }
  summary[name] = { ...Object.fromEntries(keys.map((key) => [key, median(list.map((r) => r[key]))])), kinds };
}
const paired = (other, key, app) => median(results[app].map((r, i) => r[key] / results[other][i][key]));
const labels = {
  app: 'app (Inkvoyage)',
  engine: 'bare engine window (WebKitGTK 4.1)',
  chromium: 'chromium --app',
  interface: 'bare engine window + dist/ (browser mode)',
  compared: `app of ${compare}`,
};
const ms = (v) => (Number.isNaN(v) ? '—' : `${v.toFixed(0)} ms`);
const ratio = (v) => (Number.isNaN(v) ? '—' : v.toFixed(2));
console.log(`load average (1, 5, 15 min) at the start and after each round: ${loads.join('; ')}\n`);
console.log(`| median of ${runs} warm runs | start → shell on screen | CPU until then | shell on screen → cards | ` +
  'start → shell live | RSS all processes | PSS | processes |');
console.log('|---|---|---|---|---|---|---|---|');
for (const name of names) {
  const s = summary[name];
  console.log(`| ${labels[name]} | ${ms(s.shown)} | ${ms(s.cpu)} | ${ms(s.cards)} | ${ms(s.live)} | ` +
    `${s.rss.toFixed(0)} MiB | ${s.pss.toFixed(0)} MiB | ${s.processes} |`);
}
for (const app of names.filter((name) => name === 'app' || name === 'compared')) {
  for (const other of names.filter((name) => name !== app)) {
    const label = app === 'app' ? 'app' : `app of ${compare}`;
    console.log(`| ${label} / ${other} (paired) | ${['shown', 'cpu', 'cards', 'live', 'rss', 'pss']
      .map((key) => ratio(paired(other, key, app))).join(' | ')} | |`);
  }
}
const kindText = (kinds) =>
  Object.entries(kinds).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', ');
console.log(`\nRSS by process (MiB): ` +
  names.filter((n) => n !== 'chromium').map((n) => `${n} ${kindText(summary[n].kinds)}`).join('; '));
console.log(describeFirstFrameBytes(firstFrameBytes(dist)));
