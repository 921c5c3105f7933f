// The composited drawing path, forced where the probe would pick NEVER: this machine has no GPU,
// so the mode a GPU machine gets is walked here through Mesa's software GL. It is slow (each
// composited frame costs ~130 ms here, the first ones far more), hence the generous waits.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { catalogue } from '../site/catalogue.mjs';
import { inApp } from './app.mjs';
import { fixtureSite } from '../shared/fixture-site.mjs';
import { FIRST_PAGES_SHOWN } from '../shared/reading-position.mjs';

const SLOW = 120000;

/** The web processes among the app's processes. */
function webProcesses(app) {
  return app.processes().filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'WebKitWebProces';
    } catch {
      return false;
    }
  });
}

/**
 * Whether the web process composites: the engine's threaded compositor runs on threads of its own
 * (named "…ThreadedCompositor", cut to 15 characters), which a web view drawing without
 * compositing never starts. The GL libraries say nothing: the web process loads them either way.
 */
function composites(pid) {
  return readdirSync(`/proc/${pid}/task`).some((tid) => {
    try {
      return /Compositor/.test(readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8'));
    } catch {
      return false;
    }
  });
}

describe('composited drawing (app window)', () => {
  let site;

  before(async () => {
    site = await fixtureSite();
  });
  after(async () => {
    await site?.stop();
  });

  it('home, a series and an issue drawn with compositing forced', async () => {
    const series = catalogue[0];
    const issue = series.issues[0];
    await inApp(
      'composited',
      async (app) => {
        await app.element('.shell-comic-card', series.title, SLOW);
        const web = webProcesses(app);
        assert.ok(web.length > 0, 'a web process runs');
        assert.ok(web.some(composites), 'the web process composites');

        await app.click('.shell-comic-card', series.title);
        await app.element('.series-title', null, SLOW);
        assert.equal(await app.text('.series-title'), series.title);
        await app.click('.issue-card', issue.title);
        await app.element('.reader-page', null, SLOW);
        assert.equal(await app.text('.reader-title'), issue.title);
        assert.equal(await app.count('.reader-page'), issue.pages);
        await app.waitFor(FIRST_PAGES_SHOWN, 'pages 1 to 3 painted', SLOW);
        await app.click('.reader-back');
        await app.element('.series-title', null, SLOW);
        assert.equal(await app.count('.issue-card'), series.issues.length);
      },
      { site, env: { INKVOYAGE_ACCELERATION_POLICY: 'always' }, startTimeoutMs: SLOW },
    );
  });
});
