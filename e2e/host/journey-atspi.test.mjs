// The reading road as a screen reader's software walks it: over AT-SPI alone, the desktop
// accessibility bus Orca listens on, with no WebDriver and no script in the page. The app runs
// with its own accessibility bus in a private session bus; atspi_road.py (Debian's pyatspi) walks
// it and reports what it heard, and this file holds that against what a listener should hear.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { catalogue } from '../site/catalogue.mjs';
import { fixtureSite } from '../shared/fixture-site.mjs';
import {
  favouritesControls,
  homeCards,
  issueRowNames,
  saveButton,
  searchControls,
  settingsControls,
  sidebarControls,
} from '../shared/spoken-names.mjs';
import { artifactsDir, binaryPath } from './app.mjs';

/** Each change on screen may take this long to reach the bus on a busy machine. */
const WAIT_SECONDS = 30;

/** Runs the road in a private session bus; resolves with its report and its log. */
function walkOverAtspi(plan) {
  const home = mkdtempSync(join(tmpdir(), 'inkvoyage-atspi-'));
  const env = { ...process.env, HOME: home };
  for (const [name, dir] of [['XDG_CONFIG_HOME', 'config'], ['XDG_CACHE_HOME', 'cache'], ['XDG_DATA_HOME', 'data']]) {
    env[name] = join(home, dir);
    mkdirSync(env[name]);
  }
  // The page's own tree reaches the bus only when the desktop asks for accessibility.
  delete env.NO_AT_BRIDGE;
  const script = join(import.meta.dirname, 'atspi_road.py');
  // Debian's python: pyatspi is a Debian package, which a python from elsewhere on the PATH lacks.
  const road = spawn('dbus-run-session', ['--', '/usr/bin/python3', script, binaryPath(), JSON.stringify(plan)], {
    env,
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let log = '';
  road.stdout.on('data', (chunk) => (out += chunk));
  road.stderr.on('data', (chunk) => (log += chunk));
  return new Promise((resolve, reject) => {
    road.on('error', reject);
    road.on('close', (status) => {
      rmSync(home, { recursive: true, force: true });
      mkdirSync(artifactsDir, { recursive: true });
      writeFileSync(join(artifactsDir, 'atspi-road.log'), `${log}\n${out}`);
      if (status !== 0) return reject(new Error(`atspi_road.py ended with ${status}:\n${log}`));
      try {
        resolve({ report: JSON.parse(out), log });
      } catch {
        reject(new Error(`atspi_road.py printed no report:\n${out}\n${log}`));
      }
    });
  });
}

/** The controls of a report, without the role each engine names in its own words. */
const heard = (controls) => controls.map(({ role: _role, ...rest }) => rest);

describe('a screen reader over AT-SPI (app window)', () => {
  const series = catalogue[0];
  const rows = issueRowNames(series);
  let site;
  let road;

  before(async () => {
    site = await fixtureSite();
    road = await walkOverAtspi({
      card: series.title,
      rowCount: series.issues.length,
      row: rows[0],
      pages: [...series.issues].reverse()[0].pages,
      waitSeconds: WAIT_SECONDS,
    });
  });
  after(async () => {
    await site?.stop();
  });

  it('reaches the whole road: window document, card, row, reader, back and the other pages', () => {
    const { report, log } = road;
    assert.equal(report.blocked, undefined, `the road was blocked: ${report.blocked}\n${log}`);
    assert.deepEqual(report.document, { role: 'document web', name: 'Inkvoyage', description: '' });
  });

  it('hears each card by its title, the rest as its description, and each row as number and title apart', () => {
    const { report } = road;
    assert.deepEqual(heard(report.home), [{ name: 'Browse library', description: '' }, ...homeCards()]);
    assert.deepEqual(
      report.series.rows.map(({ role, name, description }) => ({ role, name, description })),
      rows.map((name) => ({ role: 'push button', name, description: '' })),
      'every row, those below the fold included',
    );
    assert.deepEqual(report.series.focus, { role: 'heading', name: series.title, description: '', focused: true });
  });

  it('opens the issue as a focused region named by its title, holding every page by its name', () => {
    const { reader } = road.report;
    const issue = [...series.issues].reverse()[0];
    const region = { role: 'landmark', name: issue.title, description: '', focused: true };
    assert.deepEqual(reader.region, region, 'the page column is a named region');
    assert.deepEqual(reader.focus, region, 'focus is on the page column');
    assert.ok(issue.pages > 1, 'an issue of several pages');
    assert.deepEqual(
      reader.pages,
      Array.from({ length: issue.pages }, (_, i) => `Page ${i + 1}`),
    );
  });

  it('returns focus to the row after "← Back"', () => {
    assert.deepEqual(road.report.back.focus, { role: 'push button', name: rows[0], description: '', focused: true });
  });

  it('names the sidebar, the save button, the filter chips and the theme and accent choices once each', () => {
    const { report } = road;
    assert.deepEqual(heard(report.sidebar), sidebarControls);
    assert.deepEqual(heard(report.save), [saveButton.unsaved, saveButton.saved]);
    assert.deepEqual(heard(report.search), searchControls);
    assert.deepEqual(heard(report.favourites), favouritesControls);
    assert.deepEqual(heard(report.settings), settingsControls);
  });
});
