// The fixture catalogue site as the journeys use it: on the port the build under test was made
// for, in the build's state folder (whose CA the test build trusts), stoppable and restartable
// so a journey can take the site down, and with its access log at hand.
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { DEFAULT_PORT, startFixtureSite } from '../site/server.mjs';

export const repoRoot = resolve(import.meta.dirname, '..', '..');

/** The test build folder: `$INKVOYAGE_BUILD_DIR`, else build/test. */
export function buildDir() {
  return resolve(process.env.INKVOYAGE_BUILD_DIR ?? join(repoRoot, 'build', 'test'));
}

/**
 * The catalogue URL the build was configured with (its CMake cache), so the site always listens
 * where the binary and the interface look for it; `$INKVOYAGE_FIXTURE_URL` overrides it.
 */
export function catalogueUrl(dir = buildDir()) {
  if (process.env.INKVOYAGE_FIXTURE_URL) return process.env.INKVOYAGE_FIXTURE_URL;
  try {
    const cache = readFileSync(join(dir, 'CMakeCache.txt'), 'utf8');
    const line = /^INKVOYAGE_CATALOGUE_URL:[A-Z]+=(.*)$/m.exec(cache);
    if (line) return line[1].trim();
  } catch {
    // no cache: a dist built by hand for the default test port
  }
  return `https://127.0.0.1:${DEFAULT_PORT}/`;
}

/**
 * Starts the site (with the bench issues when `bench` is set) and returns a handle: `url`, `host` ("127.0.0.1:<port>"), `stop()`, `start()`,
 * `clearLog()`, `log()` (entries since the last clear), `paths(filter?)` (their paths) and
 * `fault(match, knobs, times?)` / `clearFaults()`.
 */
export async function fixtureSite({ stateDir = join(buildDir(), 'fixture-site'), bench = false } = {}) {
  const url = new URL(catalogueUrl());
  if (url.hostname !== '127.0.0.1') throw new Error(`the build does not point at the fixture site: ${url}`);
  const port = Number(url.port || 443);
  let site;
  // Requests whose path matches `held` wait here until the journey lets them go.
  let held = null;
  let waiting = [];
  const beforeAnswer = (path) => {
    if (!held || !held(path)) return undefined;
    return new Promise((go) => waiting.push({ path, go }));
  };

  const handle = {
    url: url.href,
    host: url.host,
    stateDir,
    async start() {
      if (site) return;
      // A port held a moment longer by a previous run (TIME_WAIT does not block listen, but a
      // closing server in another process can): try for a few seconds before giving up.
      const end = Date.now() + 5000;
      for (;;) {
        try {
          site = await startFixtureSite({ port, stateDir, front: 'generated', beforeAnswer, bench });
          return;
        } catch (error) {
          if (error?.code !== 'EADDRINUSE' || Date.now() > end) throw error;
          await new Promise((done) => setTimeout(done, 200));
        }
      }
    },
    /** From now on, requests whose path (and query) satisfies `filter` wait for `release()`. */
    hold(filter = () => true) {
      held = filter;
    },
    /** Number of requests waiting in a hold. */
    get waiting() {
      return waiting.length;
    },
    /** Answers the oldest waiting request; the hold stays. */
    releaseNext() {
      waiting.shift()?.go();
    },
    /** Answers the waiting requests whose path satisfies `filter`; the hold stays. */
    releaseWhere(filter) {
      const go = waiting.filter((w) => filter(w.path));
      waiting = waiting.filter((w) => !filter(w.path));
      for (const w of go) w.go();
      return go.length;
    },
    /** Paths of the requests waiting in a hold, oldest first. */
    get waitingPaths() {
      return waiting.map((w) => w.path);
    },
    /** Ends the hold and answers every request that waited. */
    release() {
      held = null;
      const go = waiting;
      waiting = [];
      for (const w of go) w.go();
    },
    /**
     * Makes the app's own requests whose path is `match` (a string) or whose path and query
     * `match` (a RegExp) tests true fail as the knobs say ("silence=1", "drip=5000", …; see
     * e2e/site/README.md), `times` times or until `clearFaults()` or a restart.
     */
    fault(match, knobs, times) {
      if (!site) throw new Error('the fixture site is not running');
      site.fault(match, knobs, times);
    },
    clearFaults() {
      site?.clearFaults();
    },
    async stop() {
      handle.release();
      const running = site;
      site = undefined;
      await running?.close();
    },
    get running() {
      return site !== undefined;
    },
    clearLog() {
      site?.clearLog();
    },
    log() {
      if (!site) return [];
      return site.log();
    },
    /** Logged request paths (path and query), optionally only those for which `filter` holds. */
    paths(filter = () => true) {
      return handle.log().map((entry) => entry.path).filter(filter);
    },
  };
  await handle.start();
  return handle;
}

/** Page-image requests of one generated issue, as page numbers in the order they arrived. */
export function pageRequests(paths, issueSlug) {
  const prefix = `/images/page/${issueSlug.replace(/\/$/, '')}/`;
  return paths
    .filter((p) => p.startsWith(prefix))
    .map((p) => Number(p.slice(prefix.length).replace(/\.svg.*$/, '')));
}

/** Requests for HTML pages (the site's pages, not its images). */
export function pageFetches(paths) {
  return paths.filter((p) => !p.startsWith('/images/') && !p.startsWith('/wp-content/'));
}

/** Polls `check` until it yields a truthy value, which it returns; fails naming `what`. */
export async function until(check, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    last = await check();
    if (last) return last;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}
