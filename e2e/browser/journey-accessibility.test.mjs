// Accessibility in a plain browser: axe over every screen in every theme, and the reading road
// with the keyboard alone.
import assert from 'node:assert/strict';
import { beforeEach, describe, it } from 'node:test';
import { axeJourney, keyboardJourney, themeFadeJourney } from '../shared/accessibility-journeys.mjs';
import { newProfile, screenOf, journeyEnvironment } from './journey-harness.mjs';

describe('accessibility (chromium, browser mode)', () => {
  const env = journeyEnvironment();
  beforeEach(() => {
    env.site.release();
    env.site.clearLog();
  });

  it('axe finds nothing but the listed fixed-colour contrast on any screen in any theme', async () => {
    const profile = await newProfile(env.browser, env.server.origin);
    try {
      await axeJourney(screenOf(await profile.open(), profile), env.site);
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      env.site.release();
      await profile.close();
    }
  });

  it('keyboard only: search, a series, an issue read to its end, back, back, with focus where it belongs', async () => {
    const profile = await newProfile(env.browser, env.server.origin);
    try {
      await keyboardJourney(screenOf(await profile.open(), profile));
      assert.deepEqual(profile.pageErrors, [], 'no uncaught error in the page');
    } finally {
      await profile.close();
    }
  });

  it('a theme pick fades the sidebar and the main area with the shell', async () => {
    const profile = await newProfile(env.browser, env.server.origin);
    try {
      await themeFadeJourney(screenOf(await profile.open(), profile));
    } finally {
      await profile.close();
    }
  });

  it('with reduced motion asked for, nothing moves: no lift, growth, press, slide or smooth scroll', async () => {
    const profile = await newProfile(env.browser, env.server.origin);
    try {
      const page = await profile.open();
      const look = async () => {
        await page.locator('.shell-nav-item', { hasText: 'Home' }).click();
        await page.locator('.shell-comic-card').first().hover();
        await page.waitForTimeout(300);
        const card = await page.locator('.shell-comic-card').first().evaluate((e) => getComputedStyle(e).transform);
        await page.locator('.shell-nav-item', { hasText: 'Settings' }).click();
        await page.locator('.shell-accent-dot').nth(3).hover();
        await page.waitForTimeout(300);
        return page.evaluate((cardTransform) => {
          const style = (selector) => getComputedStyle(document.querySelector(selector));
          return {
            card: cardTransform,
            dot: style('.shell-accent-dot:nth-child(4)').transform,
            knob: style('.shell-toggle-knob').transitionDuration,
          };
        }, card);
      };
      const moving = await look();
      assert.notEqual(moving.card, 'none', 'a card lifts under the pointer');
      assert.notEqual(moving.dot, 'none', 'an accent dot grows under the pointer');
      assert.equal(moving.knob, '0.2s');

      await page.emulateMedia({ reducedMotion: 'reduce' });
      assert.deepEqual(await look(), { card: 'none', dot: 'none', knob: '0s' });
      await page.locator('.shell-nav-item', { hasText: 'Home' }).click();
      await page.locator('.shell-comic-card').first().click();
      await page.locator('.issue-card').first().click();
      await page.locator('.reader-scroll').waitFor();
      assert.equal(await page.locator('.reader-scroll').evaluate((e) => getComputedStyle(e).scrollBehavior), 'auto');
    } finally {
      await profile.close();
    }
  });
});
