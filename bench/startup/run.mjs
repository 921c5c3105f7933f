#!/usr/bin/env node
// Start-up and memory of the host against Debian's chromium in --app mode on the same dist/.
// Needs an X display (run under xvfb-run) and a test build of the host (for --bench-first-frame).
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/startup/run.mjs \
//     --binary build/test/host/inkvoyage --dist build/test/dist [--runs 5]
//
// Start-up: process start until the first animation frame after the interface's module ran.
// Memory: RSS and PSS summed over the process and all its descendants, 3 s after that frame.

import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, readdirSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, extname } from 'node:path';

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}
const binary = resolve(option('--binary', 'build/test/host/inkvoyage'));
const dist = resolve(option('--dist', 'build/test/dist'));
const runs = Number(option('--runs', '5'));
const chromiumPath = option('--chromium', '/usr/bin/chromium');
const settleMs = 3000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const nowMs = () => Number(process.hrtime.bigint()) / 1e6; // CLOCK_MONOTONIC, like the host's

function descendants(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch {
      // the process ended meanwhile
    }
  }
  const all = [];
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    all.push(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return all;
}

function memoryOf(root) {
  let rss = 0;
  let pss = 0;
  const pids = descendants(root);
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      rss += Number(/^Rss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
      pss += Number(/^Pss:\s+(\d+)/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // kernel threads or ended processes
    }
  }
  return { rss: rss / 1024, pss: pss / 1024, processes: pids.length };
}

function stopTree(root) {
  const pids = descendants(root).reverse();
  for (const pid of pids) {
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

async function hostRun(profile) {
  const env = {
    ...process.env,
    XDG_CONFIG_HOME: join(profile, 'config'),
    XDG_CACHE_HOME: join(profile, 'cache'),
    XDG_DATA_HOME: join(profile, 'data'),
  };
  const start = nowMs();
  const child = spawn(binary, ['--bench-first-frame', '--bench-stay'], {
    env,
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const frame = new Promise((res, rej) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = /first-frame ([\d.]+)/.exec(out);
      if (match) res(Number(match[1]));
    });
    child.on('exit', (code) => rej(new Error(`host exited with ${code}`)));
  });
  const at = await waitFor(frame, 30000, 'host first frame');
  await sleep(settleMs);
  const memory = memoryOf(child.pid);
  stopTree(child.pid);
  await new Promise((r) => (child.exitCode !== null ? r() : child.on('exit', r)));
  return { startup: at - start, ...memory };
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
  const frame = new Promise((res) => site.frames(res));
  const args = [`--app=http://127.0.0.1:${site.port}/`, `--user-data-dir=${profile}`,
    '--no-first-run', '--no-default-browser-check', '--window-size=1180,780',
    '--disable-component-update', '--password-store=basic'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const start = nowMs();
  const child = spawn(chromiumPath, args, { stdio: 'ignore' });
  const at = await waitFor(frame, 30000, 'chromium first frame');
  await sleep(settleMs);
  const memory = memoryOf(child.pid);
  stopTree(child.pid);
  await new Promise((r) => (child.exitCode !== null ? r() : child.on('exit', r)));
  return { startup: at - start, ...memory };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const hostProfile = mkdtempSync(join(tmpdir(), 'inkvoyage-bench-host-'));
const chromiumProfile = mkdtempSync(join(tmpdir(), 'inkvoyage-bench-chromium-'));
const site = await serveDist();
const results = { host: [], chromium: [] };
try {
  // One warm-up run each fills the profiles and the page cache; it is not counted.
  await hostRun(hostProfile);
  await chromiumRun(site, chromiumProfile);
  for (let i = 0; i < runs; i++) {
    results.host.push(await hostRun(hostProfile));
    results.chromium.push(await chromiumRun(site, chromiumProfile));
    console.error(`run ${i + 1}/${runs}: host ${results.host.at(-1).startup.toFixed(0)} ms, ` +
      `chromium ${results.chromium.at(-1).startup.toFixed(0)} ms`);
  }
} finally {
  site.server.close();
  rmSync(hostProfile, { recursive: true, force: true });
  rmSync(chromiumProfile, { recursive: true, force: true });
}

const summary = {};
for (const [name, list] of Object.entries(results)) {
  summary[name] = {
    startup: median(list.map((r) => r.startup)),
    rss: median(list.map((r) => r.rss)),
    pss: median(list.map((r) => r.pss)),
    processes: median(list.map((r) => r.processes)),
  };
}
const { host, chromium } = summary;
console.log(`| setup (median of ${runs} warm runs) | start → first frame | RSS all processes | PSS | processes |`);
console.log('|---|---|---|---|---|');
for (const [name, s] of Object.entries(summary)) {
  console.log(`| ${name} | ${s.startup.toFixed(0)} ms | ${s.rss.toFixed(0)} MiB | ` +
    `${s.pss.toFixed(0)} MiB | ${s.processes} |`);
}
console.log(`| host / chromium | ${(host.startup / chromium.startup).toFixed(2)} | ` +
  `${(host.rss / chromium.rss).toFixed(2)} | ${(host.pss / chromium.pss).toFixed(2)} | |`);
