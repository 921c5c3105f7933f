#!/usr/bin/env node
// Series paint benchmark: time from a 985-issue series page arriving in openTarget to the series
// view being painted, in Debian's chromium, against the same rows written as static markup and
// against the view with every row laid out at once.
// Usage: node bench/series-paint/run.mjs [--runs N] [--cpu-slowdown F]
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { buildHarness, launchChromium, removeHarness, serveHarness } from '../../e2e/browser/view-harness.mjs';

const { values } = parseArgs({
  options: { runs: { type: 'string', default: '30' }, 'cpu-slowdown': { type: 'string', default: '1,4' } },
});
const runs = Number(values.runs);
const slowdowns = values['cpu-slowdown'].split(',').map(Number);
const warmups = 3;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const mid = s.length >> 1;
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
};
const fmt = (ms) => `${ms.toFixed(1)} ms`;

const dist = await buildHarness(join(import.meta.dirname, 'page'));
const server = await serveHarness(dist);
const browser = await launchChromium();
try {
  console.log(`series paint, 985 issues, chromium ${browser.version()}, ${runs} runs after ${warmups} warm-ups`);
  for (const slowdown of slowdowns) {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: slowdown });
    await page.goto(server.origin + '/');
    await page.waitForFunction(() => 'seriesPaint' in window);
    const view = [];
    const allRows = [];
    const baseline = [];
    for (let i = 0; i < warmups + runs; i++) {
      // Interleaved, so drift in the machine's load touches all three alike.
      const v = await page.evaluate(() => window.seriesPaint.openSeriesView());
      const a = await page.evaluate(() => window.seriesPaint.openSeriesView(true));
      const b = await page.evaluate(() => window.seriesPaint.openBaseline());
      if (i >= warmups) {
        view.push(v);
        allRows.push(a);
        baseline.push(b);
      }
    }
    const mv = median(view);
    const ma = median(allRows);
    const mb = median(baseline);
    console.log(
      `cpu ×${slowdown}: series view ${fmt(mv)} (max ${fmt(Math.max(...view))}); ` +
        `static markup of the same rows ${fmt(mb)}; view with every row laid out ${fmt(ma)}\n` +
        `  ratio view / static markup ${(mv / mb).toFixed(2)}, ratio every row laid out / view ${(ma / mv).toFixed(2)}`,
    );
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
  removeHarness(dist);
}
