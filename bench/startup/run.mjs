#!/usr/bin/env node
// Start-up and memory of the app against the engine's floor (a bare WebKitGTK window with the
// app's web view settings, bench/startup/bare_window.cpp) and against Debian's chromium in --app
// mode on the same dist/, in one interleaved run. Needs an X display (run under xvfb-run) and the
// benchmark build (see docs/performance.md):
//
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DINKVOYAGE_BENCH=ON \
//         -DINKVOYAGE_CATALOGUE_URL=https://127.0.0.1:18529/
//   cmake --build build/bench
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/startup/run.mjs --runs 10
//
// Start-up: process start until the first animation frame after DOMContentLoaded (for the app,
// after its module has run and drawn the shell), and the CPU time all its processes used until
// then (steadier than the time on a loaded machine). Memory: RSS and PSS summed over the process
// and all its descendants, 3 s after that frame. Each round runs the three programs in a rotating
// order; the ratios app/engine and app/chromium are taken per round and their medians printed.
// --breakdown adds a fourth program: the bare engine window showing the same dist/ in browser mode
// (bare_window --serve), which parts the app's own cost into the interface's and the host's.
// --compare DIR adds the app of another benchmark build (an older commit, say) to the same rounds.

import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, readdirSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, extname } from 'node:path';
import { describeFirstFrameBytes, firstFrameBytes } from './first-frame-bytes.mjs';

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}
const build = resolve(option('--build', 'build/bench'));
const binary = resolve(option('--binary', join(build, 'host/inkvoyage')));
const bare = resolve(option('--bare', join(build, 'bench/startup/inkvoyage_bare_window')));
const dist = resolve(option('--dist', join(build, 'dist')));
const runs = Number(option('--runs', '10'));
const chromiumPath = option('--chromium', '/usr/bin/chromium');
const breakdown = process.argv.includes('--breakdown');
const compare = option('--compare', null);
const settleMs = 3000;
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

function profileEnv(profile) {
  return {
    ...process.env,
    XDG_CONFIG_HOME: join(profile, 'config'),
    XDG_CACHE_HOME: join(profile, 'cache'),
    XDG_DATA_HOME: join(profile, 'data'),
  };
}

// Runs a program that prints "first-frame <monotonic ms>" and stays open; measures and ends it.
async function reportingRun(program, args, profile, what) {
  const start = nowMs();
  const child = spawn(program, args, { env: profileEnv(profile), stdio: ['ignore', 'pipe', 'ignore'] });
  let cpu = 0;
  const frame = new Promise((res, rej) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /first-frame ([\d.]+)/.exec(out);
      if (match && !cpu) {
        cpu = cpuOf(child.pid);
        res(Number(match[1]));
      }
    });
    child.on('exit', (code) => rej(new Error(`${what} exited with ${code}`)));
  });
  try {
    const at = await waitFor(frame, 30000, `${what} first frame`);
    await sleep(settleMs);
    return { startup: at - start, cpu, ...memoryOf(child.pid) };
  } finally {
    stopTree(child.pid);
    await new Promise((r) => (child.exitCode !== null || child.signalCode !== null ? r() : child.on('exit', r)));
  }
}

// Serves dist/ over loopback; the document gets one extra script that reports its first frame.
function serveDist() {
  let onFrame = () => {};
  const report = `<script>document.addEventListener('DOMContentLoaded', () =>
    requestAnimationFrame(() => fetch('/__first_frame', { method: 'POST' })));</script>`;
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
    '.png': 'image/png', '.svg': 'image/svg+xml', '.woff2': 'font/woff2' };
  const server = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    if (path === '/__first_frame') {
      onFrame(nowMs());
      res.end();
      return;
    }
    const file = join(dist, path === '/' ? 'index.html' : path);
    if (!file.startsWith(dist) || !existsSync(file)) {
      res.statusCode = 404;
      res.end();
      return;
    }
    let body = readFileSync(file);
    if (file.endsWith('index.html')) body = body.toString().replace('<head>', `<head>${report}`);
    res.setHeader('content-type', types[extname(file)] ?? 'application/octet-stream');
    res.end(body);
  });
  return new Promise((r) =>
    server.listen(0, '127.0.0.1', () =>
      r({ server, port: server.address().port, frames: (fn) => (onFrame = fn) })));
}

async function chromiumRun(site, profile) {
  let child;
  let cpu = 0;
  const frame = new Promise((res) =>
    site.frames((at) => {
      cpu = cpuOf(child.pid);
      res(at);
    }));
  const args = [`--app=http://127.0.0.1:${site.port}/`, `--user-data-dir=${profile}`,
    '--no-first-run', '--no-default-browser-check', '--window-size=1180,780',
    '--disable-component-update', '--password-store=basic'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const start = nowMs();
  child = spawn(chromiumPath, args, { stdio: 'ignore' });
  try {
    const at = await waitFor(frame, 30000, 'chromium first frame');
    await sleep(settleMs);
    return { startup: at - start, cpu, ...memoryOf(child.pid) };
  } finally {
    stopTree(child.pid);
    await new Promise((r) => (child.exitCode !== null || child.signalCode !== null ? r() : child.on('exit', r)));
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

for (const [what, file] of [['app', binary], ['bare engine window', bare], ['dist', join(dist, 'index.html')]]) {
  if (!existsSync(file)) throw new Error(`no ${what} at ${file}: build the benchmark configuration first`);
}

const profiles = {
  app: mkdtempSync(join(tmpdir(), 'inkvoyage-bench-app-')),
  engine: mkdtempSync(join(tmpdir(), 'inkvoyage-bench-engine-')),
  chromium: mkdtempSync(join(tmpdir(), 'inkvoyage-bench-chromium-')),
  interface: mkdtempSync(join(tmpdir(), 'inkvoyage-bench-interface-')),
  compared: mkdtempSync(join(tmpdir(), 'inkvoyage-bench-compared-')),
};
const site = await serveDist();
const programs = {
  app: () => reportingRun(binary, ['--bench-first-frame', '--bench-stay'], profiles.app, 'app'),
  engine: () => reportingRun(bare, [], profiles.engine, 'bare engine window'),
  chromium: () => chromiumRun(site, profiles.chromium),
};
if (breakdown) {
  programs.interface = () => reportingRun(bare, ['--serve', dist], profiles.interface, 'engine + interface');
}
if (compare) {
  const other = resolve(compare, 'host/inkvoyage');
  if (!existsSync(other)) throw new Error(`no app at ${other}`);
  programs.compared = () =>
    reportingRun(other, ['--bench-first-frame', '--bench-stay'], profiles.compared, 'compared app');
}
const names = Object.keys(programs);
const results = Object.fromEntries(names.map((name) => [name, []]));
try {
  // One warm-up run each fills the profiles and the page cache; it is not counted.
  for (const name of names) await programs[name]();
  for (let i = 0; i < runs; i++) {
    const order = names.map((_, k) => names[(i + k) % names.length]);
    for (const name of order) results[name].push(await programs[name]());
    console.error(`run ${i + 1}/${runs}: ` +
      names.map((n) => `${n} ${results[n].at(-1).startup.toFixed(0)} ms`).join(', '));
  }
} finally {
  site.server.close();
  for (const dir of Object.values(profiles)) rmSync(dir, { recursive: true, force: true });
}

const summary = {};
for (const name of names) {
  const list = results[name];
  const kinds = {};
  for (const kind of ['ui', 'web', 'network', 'other']) {
    const values = list.map((r) => r.kinds[kind] ?? 0);
    if (values.some((v) => v > 0)) kinds[kind] = median(values);
  }
  summary[name] = {
    startup: median(list.map((r) => r.startup)),
    cpu: median(list.map((r) => r.cpu)),
    rss: median(list.map((r) => r.rss)),
    pss: median(list.map((r) => r.pss)),
    processes: median(list.map((r) => r.processes)),
    kinds,
  };
}
const paired = (other, key, app = 'app') => median(results[app].map((r, i) => r[key] / results[other][i][key]));
const labels = {
  app: 'app (Inkvoyage)',
  engine: 'bare engine window (WebKitGTK 4.1)',
  chromium: 'chromium --app',
  interface: 'bare engine window + dist/ (browser mode)',
  compared: `app of ${compare}`,
};
console.log(`| median of ${runs} warm runs | start → first frame | CPU until then | RSS all processes | PSS | processes |`);
console.log('|---|---|---|---|---|---|');
for (const name of names) {
  const s = summary[name];
  console.log(`| ${labels[name]} | ${s.startup.toFixed(0)} ms | ${s.cpu.toFixed(0)} ms | ${s.rss.toFixed(0)} MiB | ` +
    `${s.pss.toFixed(0)} MiB | ${s.processes} |`);
}
for (const app of names.filter((name) => name === 'app' || name === 'compared')) {
  for (const other of names.filter((name) => name !== 'app' && name !== 'compared')) {
    const label = app === 'app' ? 'app' : `app of ${compare}`;
    console.log(`| ${label} / ${other} (paired) | ${paired(other, 'startup', app).toFixed(2)} | ` +
      `${paired(other, 'cpu', app).toFixed(2)} | ${paired(other, 'rss', app).toFixed(2)} | ` +
      `${paired(other, 'pss', app).toFixed(2)} | |`);
  }
}
const kindText = (kinds) =>
  Object.entries(kinds).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', ');
console.log(`\nRSS by process (MiB): ` +
  names.filter((n) => n !== 'chromium').map((n) => `${n} ${kindText(summary[n].kinds)}`).join('; '));
console.log(describeFirstFrameBytes(firstFrameBytes(dist)));
