// What a listener hears in chromium: names and descriptions read from the browser's own
// accessibility tree (through the DevTools protocol), held against the same expectations the
// app's AT-SPI journey uses (e2e/shared/spoken-names.mjs).
import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { catalogue } from '../site/catalogue.mjs';
import { until } from '../shared/fixture-site.mjs';
import {
  favouritesControls,
  homeCards,
  issueRowNames,
  saveButton,
  searchControls,
  settingsControls,
  sidebarControls,
} from '../shared/spoken-names.mjs';
import { journeyEnvironment, newProfile } from './journey-harness.mjs';

/**
 * The buttons under the element `selector` as chromium's accessibility tree has them, in
 * document order: name, description and, for a toggle, whether it is pressed.
 */
async function buttonsUnder(page, selector) {
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send('Accessibility.enable');
    const { result } = await cdp.send('Runtime.evaluate', { expression: `document.querySelector(${JSON.stringify(selector)})` });
    if (!result.objectId) throw new Error(`nothing matches ${selector}`);
    const { nodes } = await cdp.send('Accessibility.queryAXTree', { objectId: result.objectId, role: 'button' });
    return nodes
      .filter((node) => !node.ignored)
      .map((node) => {
        const pressed = node.properties?.find((property) => property.name === 'pressed');
        const heard = { name: node.name?.value ?? '', description: node.description?.value ?? '' };
        return pressed ? { ...heard, pressed: pressed.value.value === 'true' } : heard;
      });
  } finally {
    await cdp.detach();
  }
}

/** Polls until the buttons under `selector` number `count`; returns the last reading either way. */
async function settledButtons(page, selector, count) {
  let buttons = [];
  // On a timeout the caller's comparison says more than the wait would.
  // A view still loading has no such element yet: that is "not yet", not a failure.
  const reading = () => buttonsUnder(page, selector).catch(() => []);
  await until(async () => (buttons = await reading()).length === count, `${count} buttons in ${selector}`).catch(() => {});
  return buttons;
}

describe('names a listener hears (chromium, browser mode)', () => {
  const env = journeyEnvironment();
  beforeEach(() => {
    env.site.release();
    env.site.clearLog();
  });

  it('cards by their titles, rows as number and title, and the other controls once each', async () => {
    const profile = await newProfile(env.browser, env.server.origin);
    try {
      const page = await profile.open();
      assert.deepEqual(await buttonsUnder(page, '.shell-sidebar'), sidebarControls);
      assert.deepEqual(await settledButtons(page, 'main', 9), [
        { name: 'Browse library', description: '' },
        ...homeCards(),
      ]);

      const series = catalogue[0];
      await page.getByRole('button', { name: series.title, exact: true }).click();
      const rows = issueRowNames(series);
      const heardRows = await settledButtons(page, '.issue-grid', rows.length);
      assert.deepEqual(
        heardRows,
        rows.map((name) => ({ name, description: '' })),
      );
      assert.deepEqual(await buttonsUnder(page, '.series-meta'), [saveButton.unsaved]);
      await page.getByRole('button', { name: saveButton.unsaved.name, exact: true }).click();
      await page.getByRole('button', { name: saveButton.saved.name, exact: true }).waitFor();
      assert.deepEqual(await buttonsUnder(page, '.series-meta'), [saveButton.saved]);
      // The row is pressed by the name a listener hears.
      await page.getByRole('button', { name: rows[0], exact: true }).click();
      await page.getByRole('region', { name: [...series.issues].reverse()[0].title, exact: true }).waitFor();

      const pages = [
        ['Search', '.shell-page-content', searchControls],
        ['Favourites', '.shell-filter-bar', favouritesControls],
        ['Settings', '.shell-page-content', settingsControls],
      ];
      for (const [tab, selector, expected] of pages) {
        await page.getByRole('button', { name: tab, exact: true }).click();
        await page.getByRole('heading', { level: 1, name: tab, exact: true }).waitFor();
        assert.deepEqual(await settledButtons(page, selector, expected.length), expected, tab);
      }
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      await profile.close();
    }
  });
});
