// The first frame the interface document shows, before any of the interface's script has run:
// the shell's markup, drawn in the stored look by the document's inline script. Its screenshot is
// checked against each theme's colours, and against the screenshot once the script has taken the
// markup over: not one pixel may change.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { LIVE_SHELL } from '../shared/live-shell.mjs';
import { decodePng } from '../shared/png.mjs';
import { journeyEnvironment } from './journey-harness.mjs';

// The sidebar's and the main area's backgrounds per theme (--shell-sidebar-bg, --shell-main-bg),
// and the accent the look is stored with.
const looks = [
  { theme: 'default', attribute: 'default', accent: 5, accentRgb: [0xb3, 0x4d, 0xff], sidebar: [0x14, 0x14, 0x16], main: [0x11, 0x11, 0x13] },
  { theme: 'pureBlack', attribute: 'pure-black', accent: 4, accentRgb: [0x33, 0x80, 0xff], sidebar: [0, 0, 0], main: [0, 0, 0] },
  { theme: 'pureWhite', attribute: 'pure-white', accent: 6, accentRgb: [0xff, 0x4d, 0x99], sidebar: [0xf5, 0xf5, 0xf7], main: [0xff, 0xff, 0xff] },
];

// Where to look, from the laid-out shell: empty stretches of the sidebar and the main area, the
// hero's left edge, and the active navigation item beside its text.
const SPOTS = () => {
  const box = (selector) => document.querySelector(selector).getBoundingClientRect();
  const spacer = box('.shell-sidebar-spacer');
  const main = box('.shell-main');
  const hero = box('.shell-home-hero');
  const active = box('.shell-nav-item.active');
  return {
    sidebar: [Math.round(spacer.left + 20), Math.round(spacer.top + spacer.height / 2)],
    main: [Math.round(main.right - 20), Math.round(main.bottom - 20)],
    hero: [Math.round(hero.left + 12), Math.round(hero.top + hero.height / 2)],
    active: [Math.round(active.right - 8), Math.round(active.top + active.height / 2)],
  };
};

const near = (actual, expected, what, tolerance = 2) =>
  assert.ok(
    actual.every((value, i) => Math.abs(value - expected[i]) <= tolerance),
    `${what}: ${actual} is not ${expected}`,
  );
// "X 12 % over Y", as the active navigation item tints the sidebar with the accent.
const over = (top, share, bottom) => top.map((value, i) => value * share + bottom[i] * (1 - share));

describe('the first frame (chromium, browser mode)', () => {
  const env = journeyEnvironment();

  for (const look of looks) {
    it(`is drawn in ${look.attribute} before any script runs, and the script taking it over changes no pixel`, async () => {
      const context = await env.browser.newContext({ viewport: { width: 1180, height: 780 }, ignoreHTTPSErrors: true });
      try {
        // The interface's module waits until released; the catalogue site never answers, so
        // Home stays as the first frame drew it.
        let release;
        const held = new Promise((done) => (release = done));
        await context.route(/\/assets\/index-[\w-]+\.js$/, async (route) => {
          await held;
          await route.continue();
        });
        await context.route(`${env.site.url}**`, () => {});
        await context.addInitScript(([theme, accent]) => {
          localStorage.setItem('themeId', theme);
          localStorage.setItem('accentIndex', String(accent));
        }, [look.theme, look.accent]);
        const page = await context.newPage();
        await page.goto(env.server.origin);
        await page.evaluate(() => Promise.all([document.fonts.ready, ...[...document.images].map((image) => image.decode())]));
        assert.equal(await page.locator('#root[aria-busy="true"] > .app-shell').count(), 1, 'no script has taken the shell over');
        assert.equal(await page.locator('.app-shell').getAttribute('data-theme'), look.attribute);

        const first = await page.screenshot();
        const image = decodePng(first);
        const spots = await page.evaluate(SPOTS);
        near(image.pixel(...spots.sidebar), look.sidebar, 'the sidebar');
        near(image.pixel(...spots.main), look.main, 'the main area');
        near(image.pixel(...spots.active), over(look.accentRgb, 0.12, look.sidebar), 'the active item, tinted with the accent');
        const [r, g, b] = image.pixel(...spots.hero);
        assert.ok(b > 120 && b - g > 80 && r - g > 30, `the hero's violet: ${[r, g, b]}`);

        release();
        await page.waitForSelector(LIVE_SHELL);
        await page.waitForTimeout(500); // the start-up after the next frame, and any transition
        assert.ok(first.equals(await page.screenshot()), 'the live shell looks exactly as the first frame did');
      } finally {
        await context.close();
      }
    });
  }
});
