#!/usr/bin/env node
// The local fixture catalogue site: HTTPS on 127.0.0.1, the real site's markup (captured pages
// plus a generated catalogue), CORS for browser mode, an access log the tests read, and query
// knobs that make any page fail in the ways the network does. This file wires the parts together;
// README.md beside it says which module holds what.
import { appendFileSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:https';
import { createSecureServer } from 'node:http2';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ensureCertificates } from './certs.mjs';
import { BadRequest, headerPairs } from './knobs.mjs';
import * as cors from './cors.mjs';
import * as pacing from './pacing.mjs';
import * as answerFaults from './answer-faults.mjs';
import { createTestFaults } from './test-faults.mjs';
import { createRoutes } from './routes.mjs';
import { DEFAULT_PORT } from './port.mjs';

const here = dirname(fileURLToPath(import.meta.url));

export { DEFAULT_PORT };
export const defaultStateDir = resolve(here, '..', '..', 'build', 'fixture-site');

// Internal endpoints answer without being logged, so polling for readiness or reading the
// log never shows up in it.
const UNLOGGED = new Set(['/_ready', '/_log']);

/**
 * Starts the fixture site. `port` 0 picks a free port. Resolves once it listens. With `http2` it
 * speaks HTTP/2 only (the pacing knobs and pages work as over HTTP/1.1; `raw` and `reset` do not).
 * @param {{port?: number, stateDir?: string, front?: 'generated'|'captured', host?: string, logFile?: string, bench?: boolean, http2?: boolean}} options
 */
export async function startFixtureSite(options = {}) {
  const port = options.port ?? DEFAULT_PORT;
  const host = options.host ?? '127.0.0.1';
  const stateDir = resolve(options.stateDir ?? defaultStateDir);
  const front = options.front ?? 'generated';
  if (front !== 'generated' && front !== 'captured') throw new Error(`unknown front page kind: ${front}`);
  const certs = ensureCertificates(stateDir);
  const logFile = options.logFile ?? join(stateDir, 'access.log');
  if (!existsSync(logFile)) writeFileSync(logFile, '');
  const routes = await createRoutes({ front, bench: options.bench, stateDir });
  const testFaults = createTestFaults();
  const { send, sleep, cancel } = pacing.createPacing();
  let base = '';

  function readLog() {
    const text = readFileSync(logFile, 'utf8');
    const entries = [];
    for (const line of text.split('\n')) {
      if (line.trim() === '') continue;
      try {
        entries.push(JSON.parse(line));
      } catch {
        // A line being written while we read; the next read sees it whole.
      }
    }
    return entries;
  }

  async function handle(req, res) {
    const url = new URL(req.url ?? '/', 'https://127.0.0.1');
    const path = url.pathname;
    const q = url.searchParams;
    if (!UNLOGGED.has(path)) {
      // A set fault acts as if its knobs were in the query; the log keeps the URL as it was sent.
      if (req.method !== 'OPTIONS') testFaults.apply(req.url ?? '/', q);
      const entry = {
        time: new Date().toISOString(),
        method: req.method,
        path: req.url,
        version: req.httpVersion,
        headers: req.headers,
        rawHeaders: headerPairs(req.rawHeaders),
      };
      appendFileSync(logFile, JSON.stringify(entry) + '\n');
    }
    if (cors.handle(req, url, res)) return;
    if (path === '/_ready') {
      await send(req, res, 200, { 'Content-Type': 'text/plain' }, 'ready\n');
      return;
    }
    if (path === '/_log') {
      if (req.method === 'DELETE') {
        writeFileSync(logFile, '');
        res.writeHead(204).end();
      } else {
        await send(req, res, 200, { 'Content-Type': 'application/json' }, JSON.stringify(readLog()));
      }
      return;
    }
    const raw = answerFaults.readRaw(q);
    if (req.method !== 'GET' && req.method !== 'HEAD' && raw === null) {
      await send(req, res, 405, { Allow: 'GET, HEAD, OPTIONS', 'Content-Type': 'text/plain' }, 'method not allowed\n');
      return;
    }

    // Lets an end-to-end test hold a request (say the front page) while it looks at the screen.
    if (options.beforeAnswer) await options.beforeAnswer(req.url ?? '/');

    // Every knob is read before any acts, so a malformed one answers 400 at once rather than
    // after a delay, and never half way through a fault.
    const knobs = { ...pacing.read(q), ...answerFaults.read(q), raw };
    const ctx = { base, send, sleep, knobs };
    for (const answer of [pacing.handle, answerFaults.handle, routes.handle]) {
      if (await answer(req, url, res, ctx)) return;
    }
  }

  const tls = { cert: readFileSync(certs.certFile), key: readFileSync(certs.keyFile) };
  const sessions = new Set();
  const server = (options.http2 ? createSecureServer : createServer)(
    tls,
    (req, res) => {
      handle(req, res).catch((error) => {
        if (res.headersSent) {
          res.destroy();
          return;
        }
        const bad = error instanceof BadRequest;
        res.writeHead(bad ? 400 : 500, { 'Content-Type': 'text/plain' });
        res.end(`${bad ? error.message : 'fixture site error'}\n`);
        if (!bad) console.error(error);
      });
    },
  );
  server.on('tlsClientError', () => {});
  server.on('session', (session) => {
    sessions.add(session);
    session.once('close', () => sessions.delete(session));
  });

  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => {
      server.off('error', fail);
      done();
    });
  });
  const actualPort = server.address().port;
  base = `https://127.0.0.1:${actualPort}/`;

  return {
    url: base,
    port: actualPort,
    stateDir,
    caFile: certs.caFile,
    logFile,
    log: readLog,
    clearLog() {
      writeFileSync(logFile, '');
    },
    /**
     * Applies `knobs` (a query string such as "silence=1") to the requests the app makes itself
     * whose path is `match` (or whose path and query `match` tests true), `times` times or until
     * cleared.
     */
    fault(match, knobs, times) {
      testFaults.add(match, knobs, times);
    },
    clearFaults() {
      testFaults.clear();
    },
    close() {
      cancel();
      return new Promise((done) => {
        server.close(() => done());
        if (options.http2) for (const session of sessions) session.destroy();
        else server.closeAllConnections();
      });
    },
  };
}

function parseArgs(argv) {
  const options = {};
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    const value = () => {
      const v = argv[++i];
      if (v === undefined) throw new Error(`${arg} needs a value`);
      return v;
    };
    if (arg === '--port') {
      const v = value();
      if (!/^[0-9]+$/.test(v) || Number(v) > 65535) throw new Error(`--port must be a port number, got ${v}`);
      options.port = Number(v);
    } else if (arg === '--state-dir') options.stateDir = value();
    else if (arg === '--front') options.front = value();
    else if (arg === '--host') options.host = value();
    else if (arg === '--bench') options.bench = true;
    else if (arg === '--http2') options.http2 = true;
    else if (arg === '--help' || arg === '-h') {
      console.log('usage: server.mjs [--port N] [--state-dir DIR] [--front generated|captured] [--host ADDR] [--bench] [--http2]');
      process.exit(0);
    } else throw new Error(`unknown argument: ${arg}`);
  }
  return options;
}

async function main() {
  let site;
  try {
    site = await startFixtureSite(parseArgs(process.argv.slice(2)));
  } catch (error) {
    console.error(`fixture site: ${error.message}`);
    process.exit(1);
  }
  const stop = () => site.close().then(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
  console.log(`ready ${site.port}`);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  await main();
}
