// axe-core injected into the page under test, run over what the screen shows, with the contrast
// findings of the look's fixed colours set apart (each by selector, theme and lowest ratio).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fixedColourContrast } from './fixed-colours.mjs';
import { runAsync } from './keyboard.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/** WCAG 2.0 and 2.1, levels A and AA, and axe's best practices. */
export const axeTags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'];

// Every finding, each marked with the fixed-colour case it belongs to, if any.
const RUN = `
  const [tags, fixed, theme] = arguments;
  const done = arguments[arguments.length - 1];
  axe.run(document, { runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'] }).then(
    (results) => done(results.violations.flatMap((violation) => violation.nodes.map((node) => {
      const element = document.querySelector(node.target[0]);
      const ratio = node.any.find((check) => check.id === 'color-contrast')?.data?.contrastRatio ?? null;
      const known = violation.id === 'color-contrast' && element !== null && ratio !== null
        ? fixed.find((c) => element.matches(c.selector) && ratio >= (c.atLeast[theme] ?? Infinity))
        : undefined;
      return { rule: violation.id, target: node.target.join(' '), ratio, fixed: known?.selector ?? null,
               html: node.html.slice(0, 160), summary: node.failureSummary };
    }))),
    (error) => done([{ rule: 'axe', target: '', fixed: null, summary: String(error) }]));`;

/** Waits until no transition is running (an infinite animation, the cover shimmer, may go on). */
export async function settled(screen) {
  await screen.waitFor(
    `return document.getAnimations().every((a) =>
       a.playState !== 'running' || a.effect?.getComputedTiming().iterations === Infinity)`,
    'transitions to end',
    5000,
  );
}

/**
 * Runs axe over the whole document; returns every finding, those of the fixed colours marked
 * with their case. `theme` is the shell's theme attribute value.
 */
export async function axeFindings(screen, theme) {
  if (!(await screen.run('return typeof window.axe === "object"'))) await screen.run(axeSource);
  await settled(screen);
  return runAsync(screen, RUN, axeTags, fixedColourContrast, theme);
}
