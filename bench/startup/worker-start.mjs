#!/usr/bin/env node
// What a parse worker created on demand costs the first page: in the bare engine window showing
// the built parse worker (bare_window --serve), the time from `new Worker` to the first parse's
// reply (cold) against the same parse on the worker once it runs (warm). Needs an X display:
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" node bench/startup/worker-start.mjs --build build/bench --runs 10

import { spawn } from 'node:child_process';
import { copyFileSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

const option = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
};
const build = resolve(option('--build', 'build/bench'));
const runs = Number(option('--runs', '10'));
const worker = readdirSync(join(build, 'dist/assets')).find((f) => /^parse-worker-.*\.js$/.test(f));
if (!worker) throw new Error(`no parse worker in ${build}/dist/assets`);

const site = mkdtempSync(join(tmpdir(), 'inkvoyage-worker-start-'));
copyFileSync(join(build, 'dist/assets', worker), join(site, worker));
// A front page with one row: the parse itself is negligible, what is measured is the worker's start.
const page = '<html><body><div class="post"><a href="/x-1/">X #1</a><img src="https://e.test/x.jpg"></div></body></html>';
writeFileSync(
  join(site, 'index.html'),
  `<!doctype html><script type="module">
const report = (what) => window.webkit.messageHandlers.bench.postMessage(what);
const parse = (w, id) => new Promise((done) => { w.onmessage = () => done(); w.postMessage({ id, job: 'latestCatalogue', html: ${JSON.stringify(page)} }); });
setTimeout(async () => {
  report('start');
  const w = new Worker('/${worker}', { type: 'module' });
  await parse(w, 1);
  report('cold');
  await parse(w, 2);
  report('warm');
}, 1500);
</script>`,
);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const cold = [];
const warm = [];
for (let i = 0; i < runs + 1; i++) {
  const child = spawn(join(build, 'bench/startup/inkvoyage_bare_window'), ['--serve', site], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  let out = '';
  const times = await new Promise((done) => {
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const t = [...out.matchAll(/first-frame ([\d.]+)/g)].map((m) => Number(m[1]));
      if (t.length >= 4) done(t);
    });
  });
  child.kill();
  // times: the page's own first frame, then start, cold reply, warm reply
  if (i === 0) continue; // warm-up
  cold.push(times[2] - times[1]);
  warm.push(times[3] - times[2]);
}
rmSync(site, { recursive: true, force: true });
console.log(`${runs} runs, median: worker created on demand ${median(cold).toFixed(1)} ms to the first reply, ` +
  `running worker ${median(warm).toFixed(1)} ms (start cost ${(median(cold) - median(warm)).toFixed(1)} ms)`);
