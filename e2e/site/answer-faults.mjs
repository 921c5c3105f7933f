// Answers other than the page asked for: another status, a body of another size or kind, a
// redirect, cookies, bytes no well-behaved server sends, and `/_echo`. They act in a fixed order
// (cookie, location, redirect, raw, then the body knobs) so that knobs combine predictably.
import { STATUS_CODES } from 'node:http';
import { BadRequest, MAX_SIZE, flag, headerPairs, intParam } from './knobs.mjs';
import { HTML } from './markup.mjs';

const CHUNK = 64 * 1024;

/**
 * `raw`, read before the others: with it any method is answered, so a client's redirects of
 * other methods can be tried. Null when absent.
 */
export function readRaw(q) {
  const raw = q.get('raw');
  if (raw !== null && !/^[A-Za-z0-9_-]*={0,2}$/.test(raw)) throw new BadRequest('raw must be base64url');
  return raw;
}

/** The other knobs of a request; throws BadRequest for a malformed one. */
export function read(q) {
  const redirect = intParam(q, 'redirect', 0, 1000);
  const status = intParam(q, 'status', 200, 999);
  const size = intParam(q, 'size', 0, MAX_SIZE);
  const reason = q.get('reason');
  if (reason !== null && !/^[\x20-\x7e]*$/.test(reason)) throw new BadRequest('reason must be printable ASCII');
  const cookies = q.getAll('cookie').map(cookieHeader);
  const location = q.get('location');
  if (location !== null && !/^https?:\/\/[\x21-\x7e]+$/.test(location)) {
    throw new BadRequest('location must be an absolute http or https URL');
  }
  return { redirect, status, size, reason, cookies, location };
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

/** Plays the knobs `read` and `readRaw` found; true when one of them answered. */
export async function handle(req, url, res, ctx) {
  const path = url.pathname;
  const q = url.searchParams;
  const { raw, redirect, status, size, reason, cookies, location, pace } = ctx.knobs;
  if (cookies.length > 0) res.setHeader('Set-Cookie', cookies);
  if (location !== null) {
    // Lets a client's redirect policy be tested against another host or port.
    res.writeHead(302, { Location: location, 'Content-Type': 'text/plain', 'Content-Length': '0' });
    res.end();
    return true;
  }
  if (redirect) {
    const next = new URLSearchParams(q);
    if (redirect > 1) next.set('redirect', String(redirect - 1));
    else next.delete('redirect');
    next.delete('cookie');
    const search = next.toString();
    const target = `${ctx.base.slice(0, -1)}${path}${search ? `?${search}` : ''}`;
    res.writeHead(302, { Location: target, 'Content-Type': 'text/plain', 'Content-Length': '0' });
    res.end();
    return true;
  }
  if (raw !== null) {
    // Exactly the bytes the test chose (status line, headers, maybe a body), then the connection
    // closes: header blocks no well-behaved server would send.
    const socket = req.socket;
    socket.end(Buffer.from(raw, 'base64url'), () => socket.destroy());
    return true;
  }
  if (path === '/_echo') {
    const body = JSON.stringify({ method: req.method, path: req.url, headers: req.headers, rawHeaders: headerPairs(req.rawHeaders) });
    await ctx.send(req, res, status ?? 200, { 'Content-Type': 'application/json' }, body, pace);
    return true;
  }
  if (status !== undefined) {
    const text = reason ?? STATUS_CODES[status] ?? '';
    const noBody = status === 204 || status === 205 || status === 304;
    const body = noBody ? '' : `<html><body><h1>${status} ${text}</h1></body></html>\n`;
    await ctx.send(req, res, status, { 'Content-Type': HTML }, body, pace, text);
    return true;
  }
  if (flag(q, 'empty')) {
    await ctx.send(req, res, 200, { 'Content-Type': HTML }, '');
    return true;
  }
  if (flag(q, 'latin1')) {
    await ctx.send(req, res, 200, { 'Content-Type': 'text/html; charset=ISO-8859-1' }, latin1Page(), pace);
    return true;
  }
  if (flag(q, 'endless')) {
    res.writeHead(200, { 'Content-Type': HTML });
    // A HEAD response swallows every write without ever pushing back: end it at once.
    if (req.method === 'HEAD') res.end();
    else stream(res, undefined);
    return true;
  }
  if (size !== undefined) {
    if (Object.values(pace).some((knob) => knob !== undefined && knob !== false)) {
      await ctx.send(req, res, 200, { 'Content-Type': HTML }, filler(size), pace);
    } else {
      res.writeHead(200, { 'Content-Type': HTML, 'Content-Length': String(size) });
      if (req.method === 'HEAD') res.end();
      else stream(res, size);
    }
    return true;
  }
  return false;
}
