// The two programs the reading benchmark compares, seen through the same small set of actions
// the end-to-end journeys use: the app (WebKitWebDriver) and Debian's chromium in --app mode on
// the same built interface (playwright-core).
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { binaryPath, launchApp } from '../../e2e/host/app.mjs';
import { screenOf } from '../../e2e/browser/journey-harness.mjs';
import { launchChromiumApp } from '../../e2e/browser/view-harness.mjs';
import { LIVE_SHELL } from '../../e2e/shared/live-shell.mjs';
import { topProcesses } from './memory.mjs';

const CHROMIUM_BINARY = '/usr/lib/chromium/chromium';

/**
 * Starts `name` ('app', 'baseline' or 'chromium') with an empty profile and waits for the shell. The result
 * has `screen` (run, waitFor, element, click, type, pressEnter), `roots()` (the program's own
 * processes, whose descendants count too) and `close()`.
 */
export async function startProgram(name, { interfaceOrigin, baselineBuild }) {
  if (name === 'app' || name === 'baseline') {
    // The baseline is the app of another build (say, before a change), against the same site.
    const saved = { build: process.env.INKVOYAGE_BUILD_DIR, limit: process.env.INKVOYAGE_WEB_MEMORY_LIMIT };
    if (name === 'baseline') {
      process.env.INKVOYAGE_BUILD_DIR = baselineBuild;
      delete process.env.INKVOYAGE_WEB_MEMORY_LIMIT;
    }
    try {
      const binary = binaryPath();
      const app = await launchApp();
      return { name, screen: app, roots: () => topProcesses(binary), close: () => app.close() };
    } finally {
      process.env.INKVOYAGE_BUILD_DIR = saved.build;
      if (saved.limit !== undefined) process.env.INKVOYAGE_WEB_MEMORY_LIMIT = saved.limit;
    }
  }
  const profileDir = mkdtempSync(join(tmpdir(), 'inkvoyage-bench-chromium-'));
  const { context, page } = await launchChromiumApp(`${interfaceOrigin}/`, profileDir);
  await page.waitForSelector(LIVE_SHELL);
  return {
    name,
    screen: screenOf(page, null),
    roots: () => topProcesses(CHROMIUM_BINARY),
    async close() {
      await context.close();
      rmSync(profileDir, { recursive: true, force: true });
    },
  };
}
