#!/usr/bin/env node
// The local fixture catalogue site: HTTPS on 127.0.0.1, the real site's markup (captured pages
// plus a generated catalogue), CORS for browser mode, an access log the tests read, and query
// knobs that make any page fail in the ways the network does. See README.md beside this file.
import { appendFileSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { createServer } from 'node:https';
import { createSecureServer } from 'node:http2';
import { STATUS_CODES } from 'node:http';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { ensureCertificates } from './certs.mjs';
import * as cors from './cors.mjs';
import { createTestFaults } from './test-faults.mjs';
import { createRoutes } from './routes.mjs';
import { DEFAULT_PORT } from './port.mjs';

const here = dirname(fileURLToPath(import.meta.url));

export { DEFAULT_PORT };
export const defaultStateDir = resolve(here, '..', '..', 'build', 'fixture-site');

const MAX_WAIT_MS = 10 * 60 * 1000;
const MAX_SIZE = 1024 * 1024 * 1024;
const CHUNK = 64 * 1024;
// Internal endpoints answer without being logged, so polling for readiness or reading the
// log never shows up in it.
const UNLOGGED = new Set(['/_ready', '/_log']);

const HTML = 'text/html; charset=UTF-8';

class BadRequest extends Error {}

function intParam(q, name, min, max) {
  const raw = q.get(name);
  if (raw === null) return undefined;
  if (!/^[0-9]+$/.test(raw)) throw new BadRequest(`${name} must be a whole number`);
  const n = Number(raw);
  if (n < min || n > max) throw new BadRequest(`${name} must lie between ${min} and ${max}`);
  return n;
}

function flag(q, name) {
  const raw = q.get(name);
  return raw !== null && raw !== '0' && raw !== 'false';
}

function cookieHeader(raw) {
  const eq = raw.indexOf('=');
  const name = eq > 0 ? raw.slice(0, eq) : '';
  const value = eq > 0 ? raw.slice(eq + 1) : '';
  if (!/^[!#$%&'*+.^_`|~0-9A-Za-z-]+$/.test(name) || !/^[\x21\x23-\x2b\x2d-\x3a\x3c-\x5b\x5d-\x7e]*$/.test(value)) {
    throw new BadRequest('cookie must be name=value with a token name and a plain value');
  }
  return `${name}=${value}; Path=/`;
}

function latin1Page() {
  // Declared ISO-8859-1; the bytes 0xE9, 0xEF and 0xFF are not valid UTF-8 on their own.
  const text =
    '<!DOCTYPE html><html><head><meta charset="ISO-8859-1"><title>Caf\xe9</title></head>' +
    '<body><h1 class="entry-title">Caf\xe9 na\xefve \xff</h1></body></html>';
  return Buffer.from(text, 'latin1');
}

function filler(size) {
  const open = Buffer.from('<!DOCTYPE html><html><body><!--');
  const close = Buffer.from('--></body></html>\n');
  if (size < open.length + close.length) return Buffer.alloc(size, 0x20);
  const body = Buffer.alloc(size, 0x78);
  open.copy(body, 0);
  close.copy(body, size - close.length);
  return body;
}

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
  let base = '';

  const timers = new Set();
  const sleep = (ms) =>
    new Promise((done) => {
      const t = setTimeout(() => {
        timers.delete(t);
        done();
      }, ms);
      timers.add(t);
    });

  /**
   * Answers with `body`, paced as `pace` asks: `stall` (the first part, a pause, the rest),
   * `silence` (the headers, then nothing), `drip` (one byte every `drip` ms), `rate` (`rate`
   * bytes a second, ten pieces a second) or `reset` (half the body, then a TCP reset). With
   * `halt`, a dripped or paced body stops after that many bytes and nothing more comes.
   */
  async function send(req, res, status, headers, body, pace = {}, reason) {
    const bytes = Buffer.isBuffer(body) ? body : Buffer.from(body, 'utf8');
    const all = { ...headers, 'Content-Length': String(bytes.length) };
    if (reason === undefined) res.writeHead(status, all);
    else res.writeHead(status, reason, all);
    if (bytes.length === 0 || req.method === 'HEAD') {
      res.end(bytes);
      return;
    }
    if (pace.silence) {
      res.flushHeaders();
      return; // nothing more, until the client gives up
    }
    if (pace.reset) {
      res.write(bytes.subarray(0, Math.floor(bytes.length / 2)), () => {
        // The reset goes out on the TCP socket beneath TLS; TLS itself has no such call.
        setImmediate(() => {
          const tcp = req.socket._parent ?? req.socket;
          if (typeof tcp.resetAndDestroy === 'function') tcp.resetAndDestroy();
          else req.socket.destroy();
        });
      });
      return;
    }
    if (pace.drip !== undefined || pace.rate !== undefined) {
      const piece = pace.drip !== undefined ? 1 : Math.max(1, Math.floor(pace.rate / 10));
      const every = pace.drip !== undefined ? pace.drip : 100;
      res.flushHeaders();
      const until = Math.min(bytes.length, pace.halt ?? bytes.length);
      let sent = 0;
      while (sent < until && !res.destroyed) {
        await sleep(every);
        if (res.destroyed) return;
        const next = Math.min(until, sent + piece);
        res.write(bytes.subarray(sent, next));
        sent = next;
      }
      if (!res.destroyed && until === bytes.length) res.end();
      return;
    }
    if (pace.stall === undefined) {
      res.end(bytes);
      return;
    }
    const cut = Math.min(1024, Math.floor(bytes.length / 2));
    res.write(bytes.subarray(0, cut));
    await sleep(pace.stall);
    if (!res.destroyed) res.end(bytes.subarray(cut));
  }

  function stream(res, size) {
    // Writes `size` bytes (or forever when undefined), pausing whenever the socket is full.
    let sent = 0;
    const open = Buffer.from('<!DOCTYPE html><html><body><!--');
    const piece = Buffer.alloc(CHUNK, 0x78);
    let first = true;
    const pump = () => {
      while (!res.destroyed) {
        if (size !== undefined && sent >= size) {
          res.end();
          return;
        }
        let chunk = first ? Buffer.concat([open, piece.subarray(open.length)]) : piece;
        first = false;
        if (size !== undefined && chunk.length > size - sent) chunk = chunk.subarray(0, size - sent);
        sent += chunk.length;
        if (!res.write(chunk)) {
          res.once('drain', pump);
          return;
        }
      }
    };
    pump();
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
        rawHeaders: pairs(req.rawHeaders),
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
    // With a raw answer any method is served, so a client's redirects of other methods can be tried.
    const raw = q.get('raw');
    if (raw !== null && !/^[A-Za-z0-9_-]*={0,2}$/.test(raw)) throw new BadRequest('raw must be base64url');
    if (req.method !== 'GET' && req.method !== 'HEAD' && raw === null) {
      await send(req, res, 405, { Allow: 'GET, HEAD, OPTIONS', 'Content-Type': 'text/plain' }, 'method not allowed\n');
      return;
    }

    // Lets an end-to-end test hold a request (say the front page) while it looks at the screen.
    if (options.beforeAnswer) await options.beforeAnswer(req.url ?? '/');

    const delay = intParam(q, 'delay', 0, MAX_WAIT_MS);
    const pace = {
      stall: intParam(q, 'stall', 0, MAX_WAIT_MS),
      drip: intParam(q, 'drip', 1, MAX_WAIT_MS),
      rate: intParam(q, 'rate', 1, MAX_SIZE),
      silence: flag(q, 'silence'),
      reset: flag(q, 'reset'),
      halt: intParam(q, 'halt', 0, MAX_SIZE),
    };
    const redirect = intParam(q, 'redirect', 0, 1000);
    const status = intParam(q, 'status', 200, 999);
    const size = intParam(q, 'size', 0, MAX_SIZE);
    const reason = q.get('reason');
    if (reason !== null && !/^[\x20-\x7e]*$/.test(reason)) throw new BadRequest('reason must be printable ASCII');
    const cookies = q.getAll('cookie').map(cookieHeader);
    const elsewhere = q.get('location');
    if (elsewhere !== null && !/^https?:\/\/[\x21-\x7e]+$/.test(elsewhere)) {
      throw new BadRequest('location must be an absolute http or https URL');
    }

    if (delay) await sleep(delay);
    if (flag(q, 'drop')) {
      req.socket.destroy();
      return;
    }
    if (flag(q, 'hang')) return; // the request was read; no answer ever comes
    if (cookies.length > 0) res.setHeader('Set-Cookie', cookies);
    if (elsewhere !== null) {
      // Lets a client's redirect policy be tested against another host or port.
      res.writeHead(302, { Location: elsewhere, 'Content-Type': 'text/plain', 'Content-Length': '0' });
      res.end();
      return;
    }
    if (redirect) {
      const next = new URLSearchParams(q);
      if (redirect > 1) next.set('redirect', String(redirect - 1));
      else next.delete('redirect');
      next.delete('cookie');
      const search = next.toString();
      const location = `${base.slice(0, -1)}${path}${search ? `?${search}` : ''}`;
      res.writeHead(302, { Location: location, 'Content-Type': 'text/plain', 'Content-Length': '0' });
      res.end();
      return;
    }
    if (raw !== null) {
      // Exactly the bytes the test chose (status line, headers, maybe a body), then the connection
      // closes: header blocks no well-behaved server would send.
      const socket = req.socket;
      socket.end(Buffer.from(raw, 'base64url'), () => socket.destroy());
      return;
    }
    if (path === '/_echo') {
      const body = JSON.stringify({ method: req.method, path: req.url, headers: req.headers, rawHeaders: pairs(req.rawHeaders) });
      await send(req, res, status ?? 200, { 'Content-Type': 'application/json' }, body, pace);
      return;
    }
    if (status !== undefined) {
      const text = reason ?? STATUS_CODES[status] ?? '';
      const noBody = status === 204 || status === 205 || status === 304;
      const body = noBody ? '' : `<html><body><h1>${status} ${text}</h1></body></html>\n`;
      await send(req, res, status, { 'Content-Type': HTML }, body, pace, text);
      return;
    }
    if (flag(q, 'empty')) {
      await send(req, res, 200, { 'Content-Type': HTML }, '');
      return;
    }
    if (flag(q, 'latin1')) {
      await send(req, res, 200, { 'Content-Type': 'text/html; charset=ISO-8859-1' }, latin1Page(), pace);
      return;
    }
    if (flag(q, 'endless')) {
      res.writeHead(200, { 'Content-Type': HTML });
      // A HEAD response swallows every write without ever pushing back: end it at once.
      if (req.method === 'HEAD') res.end();
      else stream(res, undefined);
      return;
    }
    if (size !== undefined) {
      if (Object.values(pace).some((knob) => knob !== undefined && knob !== false)) {
        await send(req, res, 200, { 'Content-Type': HTML }, filler(size), pace);
      } else {
        res.writeHead(200, { 'Content-Type': HTML, 'Content-Length': String(size) });
        if (req.method === 'HEAD') res.end();
        else stream(res, size);
      }
      return;
    }

    await routes.handle(req, url, res, { base, send, knobs: { pace } });
  }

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
      for (const t of timers) clearTimeout(t);
      timers.clear();
      return new Promise((done) => {
        server.close(() => done());
        if (options.http2) for (const session of sessions) session.destroy();
        else server.closeAllConnections();
      });
    },
  };
}

function pairs(raw) {
  const out = [];
  for (let i = 0; i + 1 < raw.length; i += 2) out.push([raw[i], raw[i + 1]]);
  return out;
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
