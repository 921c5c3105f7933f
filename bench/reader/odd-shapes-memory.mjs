// The web process's memory while the odd-shapes issue is read (a 900 × 30 000 strip, an
// 8000 × 12 000 scan, …) against a uniform issue of the same eight pages, in the app window at the
// display scale of GDK_SCALE (1 unless set). On a test build, under X:
//   INKVOYAGE_BUILD_DIR=$PWD/build/test GDK_SCALE=2 xvfb-run -a -s "-screen 0 1600x1000x24" \
//     node bench/reader/odd-shapes-memory.mjs
import { launchApp } from '../../e2e/host/app.mjs';
import { fixtureSite } from '../../e2e/shared/fixture-site.mjs';
import { oddPagePng } from '../../e2e/site/odd-shapes.mjs';

for (let n = 1; n <= 8; n++) oddPagePng(n);
const site = await fixtureSite();
await site.start();
const rssOf = (app) => Math.round(app.webProcessRss());
const scale = process.env.GDK_SCALE ?? '1';
for (const [query, card, row] of [['odd shapes', 'Odd Shapes', 'Odd Shapes 001'], ['night orchard', 'Night Orchard (2002)', 'Night Orchard 003 (2002)']]) {
  const app = await launchApp({ env: { GDK_SCALE: scale } });
  try {
    await app.click('.shell-nav-item', 'Search');
    await app.type('.shell-search-input', query);
    await app.pressEnter('.shell-search-input');
    await app.click('.shell-comics-grid .shell-comic-card', card);
    await app.click('.issue-card', row);
    await app.waitFor(`return document.querySelectorAll('.reader-page').length === 8`, 'pages');
    const opened = rssOf(app);
    let peak = opened;
    for (let n = 1; n <= 8; n++) {
      await app.run(`const b = document.querySelectorAll('.reader-page')[${n - 1}]; document.querySelector('.reader-scroll').scrollTo({ top: b.offsetTop, behavior: 'instant' });`);
      await app.waitFor(`const f = document.querySelectorAll('.reader-page-inner')[${n - 1}]; return f.hasAttribute('data-painted') || f.hasAttribute('data-failed');`, `page ${n}`, 60000);
      await new Promise((r) => setTimeout(r, 1500));
      peak = Math.max(peak, rssOf(app));
    }
    await new Promise((r) => setTimeout(r, 10000));
    console.log(`scale ${scale} ${row}: web RSS opened ${opened} MiB, peak ${peak} MiB, end+10s ${rssOf(app)} MiB`);
  } finally {
    await app.close();
  }
}
await site.stop();
