import { afterAll, beforeAll, describe, expect, inject, it } from 'vitest';
import { spawn } from 'node:child_process';
import { connect } from 'node:http2';
import { X509Certificate, randomUUID } from 'node:crypto';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { parse } from 'parse5';
import { adapter } from 'parse5-htmlparser2-tree-adapter';
import { selectAll as cssAll, selectOne as cssOne } from 'css-select';
import { textContent } from 'domutils';
import type { AnyNode, Element } from 'domhandler';
import { ensureCertificates } from './certs.mjs';
import { startFixtureSite } from './server.mjs';
import { HOSTILE_TITLE, catalogue } from './catalogue.mjs';

const site = inject('fixtureSiteUrl');
const logFile = inject('fixtureSiteLogFile');
const stateDir = dirname(logFile);

const dom = (html: string) => parse(html, { treeAdapter: adapter, scriptingEnabled: true });
const selectAll = (query: string, root: AnyNode) => cssAll<AnyNode, Element>(query, root);
const selectOne = (query: string, root: AnyNode) => cssOne<AnyNode, Element>(query, root);
const srcs = (html: string) => selectAll('img', dom(html)).map((img) => img.attribs.src ?? '');
const page = async (path: string) => {
  const response = await fetch(`${site}${path}`);
  expect(response.status).toBe(200);
  return response.text();
};

/** Entries of the shared access log that carry this run's probe marker. */
function logged(probe: string): { method: string; path: string; headers: Record<string, string> }[] {
  return readFileSync(logFile, 'utf8')
    .split('\n')
    .filter((line) => line.includes(probe))
    .map((line) => JSON.parse(line));
}

const scratchDirs: string[] = [];
const scratchDir = (prefix: string) => {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  scratchDirs.push(dir);
  return dir;
};
const scratchLog = () => join(scratchDir('fixture-log-'), 'access.log');
afterAll(() => {
  for (const dir of scratchDirs) rmSync(dir, { recursive: true, force: true });
});

function freePort(): Promise<number> {
  return new Promise((done) => {
    const probe = createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address() as { port: number };
      probe.close(() => done(port));
    });
  });
}

describe('certificates', () => {
  it('signs a server certificate for 127.0.0.1 and localhost with the CA', () => {
    const certs = ensureCertificates(stateDir);
    const ca = new X509Certificate(readFileSync(certs.caFile));
    const server = new X509Certificate(readFileSync(certs.certFile));
    expect(ca.ca).toBe(true);
    expect(server.ca).toBe(false);
    expect(server.checkIssued(ca)).toBe(true);
    expect(server.verify(ca.publicKey)).toBe(true);
    expect(server.checkIP('127.0.0.1')).toBe('127.0.0.1');
    expect(server.checkHost('localhost')).toBe('localhost');
  });

  it('agrees on one set when several processes start on an empty directory at once', async () => {
    const dir = scratchDir('fixture-race-');
    const script = `import(${JSON.stringify(join(__dirname, 'certs.mjs'))}).then((m) => m.ensureCertificates(${JSON.stringify(dir)}))`;
    const codes = await Promise.all(
      [1, 2, 3, 4].map(
        () => new Promise((done) => spawn(process.execPath, ['--input-type=module', '-e', script]).on('exit', done)),
      ),
    );
    expect(codes).toEqual([0, 0, 0, 0]);
    const ca = new X509Certificate(readFileSync(join(dir, 'ca.pem')));
    const server = new X509Certificate(readFileSync(join(dir, 'server.pem')));
    expect(server.verify(ca.publicKey)).toBe(true);
    expect(readdirSync(dir).sort()).toEqual(['ca.key', 'ca.pem', 'server.key', 'server.pem']);
  });

  it('reuses what a directory holds and makes a new set for a new directory', () => {
    const before = statSync(join(stateDir, 'ca.pem')).mtimeMs;
    ensureCertificates(stateDir);
    expect(statSync(join(stateDir, 'ca.pem')).mtimeMs).toBe(before);
    const fresh = ensureCertificates(scratchDir('fixture-certs-'));
    expect(readFileSync(fresh.caFile, 'utf8')).not.toBe(readFileSync(join(stateDir, 'ca.pem'), 'utf8'));
  });
});

describe('pages', () => {
  it('serves the captured pages on the site own origin', async () => {
    for (const path of ['category/batman/', 'batman-v1-annual-001/']) {
      const html = await page(path);
      expect(html).not.toContain('https://readallcomics.com/');
      expect(html).toContain(`${site}category/batman/`);
    }
  });

  it('serves a generated front page of 20 rows in the real markup, covers from the site', async () => {
    const document = dom(await page(''));
    const list = selectOne('ul.list-story.categories', document)!;
    const rows = list.children.filter((n): n is Element => (n as Element).name === 'li');
    expect(rows).toHaveLength(20);
    const titles = rows.map((row) => textContent(selectOne('a.cat-title', row)!).trim());
    expect(titles).toEqual(catalogue.map((s) => s.title));
    for (const row of rows) {
      expect(selectOne('a.cat-title', row)!.attribs.href).toMatch(new RegExp(`^${site}category/[a-z0-9-]+/$`));
      expect(selectOne('img.book-cover', row)!.attribs.src).toMatch(new RegExp(`^${site}images/cover/`));
      expect(textContent(selectOne('.cat-publisher', row)!)).toMatch(/^\nPublisher: \S/);
      expect(textContent(selectOne('.cat-total-issues .issue-count', row)!).trim()).toMatch(/^\d+ Issues$/);
      expect(selectOne('a.latest-chapter', row)).not.toBeNull();
    }
  });

  it('serves the captured front page when asked to', async () => {
    const other = await startFixtureSite({ port: 0, stateDir, front: 'captured', logFile: scratchLog() });
    try {
      const html = await (await fetch(other.url)).text();
      expect(html.startsWith('\n<div id="top"></div>')).toBe(true);
      expect(html).toContain(`${other.url}category/grimm-fairy-tales-animated-one-shot/`);
    } finally {
      await other.close();
    }
  });

  it('makes series pages like the real one: cover second, genres paragraph, nested issue list', async () => {
    const html = await page('category/forty-winks/');
    const document = dom(html);
    expect(srcs(html)[1]).toBe(`${site}images/cover/forty-winks.svg`);
    const genres = selectAll('p', document).find((p) => textContent(p).startsWith('Genres:'))!;
    expect(textContent(selectOne('strong', genres)!)).toBe('Fantasy, Comedy');
    const links = selectAll('ul.list-story > ul.list-story a', document).map((a) => a.attribs.href);
    expect(links).toEqual([`${site}forty-winks-003/`, `${site}forty-winks-002/`, `${site}forty-winks-001/`]);
    expect(selectAll('ul.list-story a', dom(await page('category/long-archive/')))).toHaveLength(1000);
  });

  it.each([
    ['forty-winks-001/', 40],
    ['blank-slate-001/', 0],
    ['night-orchard-2002-001/', catalogue[1]!.issues[0]!.pages],
  ])('makes issue page %s with the logo first and %i page images', async (path, pages) => {
    const images = srcs(await page(path));
    expect(images[0]).toContain('logo-main');
    expect(images.slice(1)).toHaveLength(pages);
    images.slice(1).forEach((src, i) => expect(src).toBe(`${site}images/page/${path.slice(0, -1)}/${i + 1}.svg`));
  });

  it('serves every generated image the pages name, as SVG', async () => {
    const html = await page('forty-winks-002/');
    for (const src of srcs(html)) {
      const response = await fetch(src);
      expect(response.status).toBe(200);
      expect(response.headers.get('content-type')).toBe('image/svg+xml');
      expect(await response.text()).toMatch(/^<svg /);
    }
    expect((await fetch(`${site}images/page/forty-winks-002/7.svg`)).status).toBe(404);
  });

  it('keeps hostile scraped text as text', async () => {
    const series = dom(await page('category/hostile-tales/'));
    expect(textContent(selectOne('h1', series)!)).toBe(HOSTILE_TITLE);
    expect(selectAll('img[onerror], script:not(head script)', series)).toHaveLength(0);
    expect(srcs(await page('category/hostile-tales/'))[1]).toBe("javascript:alert('xss')");
    const front = dom(await page(''));
    const titles = selectAll('a.cat-title', front).map((a) => textContent(a).trim());
    expect(titles).toContain(HOSTILE_TITLE);
    expect(selectAll('img[onerror]', front)).toHaveLength(0);
    const issue = srcs(await page('hostile-tales-001/'));
    expect(issue[1]).toBe("javascript:alert('xss')");
  });

  it.each([
    ['forty-winks', ['category/forty-winks/', 'forty-winks-001/', 'forty-winks-002/', 'forty-winks-003/']],
    ['FORTY   winks-002', ['forty-winks-002/']],
    ['no-such-words', []],
    ['', []],
  ])('search for %j lists matching series and issues', async (query, slugs) => {
    const document = dom(await page(`?story=${encodeURIComponent(query)}&s=&type=comic`));
    const list = selectOne('ul.list-story.categories', document)!;
    const hrefs = [...new Set(selectAll('li a', list).map((a) => a.attribs.href))];
    expect(hrefs.sort()).toEqual(slugs.map((s) => `${site}${s}`).sort());
  });

  it('redirects a page path without its closing slash, and 404s unknown paths', async () => {
    const response = await fetch(`${site}forty-winks-001?x=1`, { redirect: 'manual' });
    expect(response.status).toBe(301);
    expect(response.headers.get('location')).toBe(`${site}forty-winks-001/?x=1`);
    for (const path of ['no-such-issue/', 'category/no-such-series/', 'forty-winks-004/', 'images/x.svg']) {
      expect((await fetch(`${site}${path}`)).status).toBe(404);
    }
  });
});

describe('fault knobs', () => {
  it.each([
    [404, undefined, 'Not Found'],
    [520, undefined, ''],
    [503, 'Try Later', 'Try Later'],
    [200, undefined, 'OK'],
  ])('status=%i (reason %j) answers with that status and phrase %j', async (status, reason, phrase) => {
    const response = await fetch(`${site}category/forty-winks/?status=${status}${reason ? `&reason=${reason}` : ''}`);
    expect(response.status).toBe(status);
    expect(response.statusText).toBe(phrase);
    expect(await response.text()).not.toContain('Forty Winks');
  });

  it('redirect=N makes a chain of N redirects ending at the page', async () => {
    const probe = randomUUID();
    const response = await fetch(`${site}forty-winks-001/?redirect=10&probe=${probe}`);
    expect(response.redirected).toBe(true);
    expect(await response.text()).toContain('Forty Winks 001');
    const paths = logged(probe).map((e) => e.path);
    expect(paths).toHaveLength(11);
    expect(paths.at(-1)).toBe(`/forty-winks-001/?probe=${probe}`);
  });

  it('location=URL redirects anywhere given', async () => {
    const response = await fetch(`${site}?location=${encodeURIComponent('https://127.0.0.2:1/x?y=1')}`, { redirect: 'manual' });
    expect(response.status).toBe(302);
    expect(response.headers.get('location')).toBe('https://127.0.0.2:1/x?y=1');
  });

  it('raw=BASE64URL answers with exactly those bytes, for any method, after a redirect chain', async () => {
    const head = 'HTTP/1.1 299 Odd\r\nX-Odd: one\r\nLocation: \r\nContent-Length: 2\r\n\r\nhi';
    const raw = Buffer.from(head, 'latin1').toString('base64url');
    for (const method of ['GET', 'POST', 'DELETE']) {
      const response = await fetch(`${site}anything?raw=${raw}`, { method, redirect: 'manual' });
      expect(response.status, method).toBe(299);
      expect(response.headers.get('x-odd')).toBe('one');
      expect(await response.text()).toBe('hi');
    }
    const probe = randomUUID();
    const chained = await fetch(`${site}?redirect=2&probe=${probe}&raw=${raw}`);
    expect(chained.status).toBe(299);
    expect(logged(probe)).toHaveLength(3);
    expect((await fetch(`${site}?raw=not*base64`)).status).toBe(400);
    expect((await fetch(`${site}?empty=1`, { method: 'POST' })).status).toBe(405);
  });

  it('cookie=name=value sets cookies, kept off the redirect targets', async () => {
    const response = await fetch(`${site}?cookie=a=1&cookie=b=two&redirect=1`, { redirect: 'manual' });
    expect(response.headers.getSetCookie()).toEqual(['a=1; Path=/', 'b=two; Path=/']);
    expect(response.headers.get('location')).toBe(site);
  });

  it('echoes the request headers', async () => {
    const response = await fetch(`${site}_echo?x=1`, { headers: { 'Accept-Language': 'en-US,en;q=0.9', 'X-Probe': 'yes' } });
    const echo = (await response.json()) as { path: string; headers: Record<string, string>; rawHeaders: string[][] };
    expect(echo.path).toBe('/_echo?x=1');
    expect(echo.headers['accept-language']).toBe('en-US,en;q=0.9');
    expect(echo.rawHeaders).toContainEqual(['X-Probe', 'yes']);
  });

  it('latin1=1 sends ISO-8859-1 bytes that are not valid UTF-8', async () => {
    const response = await fetch(`${site}?latin1=1`);
    expect(response.headers.get('content-type')).toBe('text/html; charset=ISO-8859-1');
    const body = Buffer.from(await response.arrayBuffer());
    expect(body.toString('latin1')).toContain('Caf\xe9 na\xefve \xff');
    expect(() => new TextDecoder('utf-8', { fatal: true }).decode(body)).toThrow();
  });

  it.each([
    ['empty=1', 0],
    ['size=1', 1],
    ['size=200000', 200000],
    ['size=3000000', 3000000],
  ])('%s sends exactly %i bytes', async (knob, length) => {
    const response = await fetch(`${site}?${knob}`);
    expect(response.status).toBe(200);
    expect((await response.arrayBuffer()).byteLength).toBe(length);
  });

  it('endless=1 keeps sending', async () => {
    const response = await fetch(`${site}?endless=1`);
    const reader = response.body!.getReader();
    let received = 0;
    while (received < 8 * 1024 * 1024) {
      const { value, done } = await reader.read();
      expect(done).toBe(false);
      received += value!.length;
    }
    await reader.cancel();
  });

  it('endless=1 on a HEAD request ends at once', async () => {
    const response = await fetch(`${site}?endless=1`, { method: 'HEAD' });
    expect(response.status).toBe(200);
    expect((await fetch(`${site}_ready`)).status).toBe(200);
  });

  it('drop=1 closes the connection without an answer', async () => {
    await expect(fetch(`${site}?drop=1`)).rejects.toThrow();
  });

  it('delay=MS holds the headers back at least that long', async () => {
    const started = Date.now();
    const response = await fetch(`${site}?delay=300`);
    expect(Date.now() - started).toBeGreaterThanOrEqual(290);
    expect(response.status).toBe(200);
  });

  it('stall=MS sends the headers and then holds the body back', async () => {
    const controller = new AbortController();
    const response = await fetch(`${site}category/forty-winks/?stall=60000`, { signal: controller.signal });
    expect(response.status).toBe(200);
    const reader = response.body!.getReader();
    const first = await reader.read();
    expect(new TextDecoder().decode(first.value)).toContain('<!DOCTYPE html>');
    const rest = await Promise.race([reader.read().then(() => 'body'), new Promise((r) => setTimeout(r, 300, 'stalled'))]);
    expect(rest).toBe('stalled');
    controller.abort();
  });

  /** What arrives of a page within `ms`: whether headers came, the bytes read, whether it ended or failed. */
  async function within(url: string, ms: number) {
    const controller = new AbortController();
    const seen = { headers: false, bytes: 0, ended: false, failed: false };
    const timer = setTimeout(() => controller.abort(), ms);
    try {
      const response = await fetch(url, { signal: controller.signal });
      seen.headers = true;
      const reader = response.body!.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        seen.bytes += value.byteLength;
      }
      seen.ended = true;
    } catch {
      seen.failed = !controller.signal.aborted;
    } finally {
      clearTimeout(timer);
    }
    return seen;
  }

  it.each([
    // knob, what arrives within 600 ms
    ['hang=1', { headers: false, bytes: 0, ended: false, failed: false }],
    ['silence=1', { headers: true, bytes: 0, ended: false, failed: false }],
    ['drip=250', { headers: true, bytes: 2, ended: false, failed: false }],
    ['rate=10000&halt=1000', { headers: true, bytes: 1000, ended: false, failed: false }],
    ['reset=1', { headers: true, ended: false, failed: true }],
  ])('%s holds the page back as a broken connection would', async (knob, expected) => {
    const seen = await within(`${site}category/forty-winks/?${knob}`, 600);
    expect(seen).toMatchObject(expected);
    if (knob === 'reset=1') expect(seen.bytes).toBeGreaterThan(0);
  });

  it('rate=BYTES sends the whole page at that pace', async () => {
    const started = Date.now();
    const seen = await within(`${site}?size=3000&rate=10000`, 5000);
    expect(seen).toMatchObject({ headers: true, bytes: 3000, ended: true });
    expect(Date.now() - started).toBeGreaterThanOrEqual(250);
  });

  it('applies faults a test sets to the requests that match them, as many times as asked', async () => {
    const other = await startFixtureSite({ port: 0, stateDir, logFile: scratchLog() });
    try {
      other.fault('/category/forty-winks/', 'status=503', 1);
      other.fault(/story=stuck/, 'status=504');
      expect((await fetch(`${other.url}category/forty-winks/`)).status).toBe(503);
      expect((await fetch(`${other.url}category/forty-winks/`)).status).toBe(200);
      expect((await fetch(`${other.url}?story=stuck&s=`)).status).toBe(504);
      expect((await fetch(`${other.url}?story=fine&s=`)).status).toBe(200);
      other.clearFaults();
      expect((await fetch(`${other.url}?story=stuck&s=`)).status).toBe(200);
    } finally {
      await other.close();
    }
  });

  it.each(['status=abc', 'delay=-1', 'drip=0', 'rate=x', 'size=99999999999', 'cookie=bad', 'cookie=a=b;c', 'status=42', 'location=javascript:x', 'location=%2Fx'])(
    'refuses a malformed knob %s with 400',
    async (knob) => {
      const response = await fetch(`${site}?${knob}`);
      expect(response.status).toBe(400);
    },
  );

  it.each([
    // query, the knob the 400 names; the other knob would hang, drop, redirect or stream if it acted first
    ['hang=1&status=abc', 'status'],
    ['drop=1&size=x', 'size'],
    ['location=https%3A%2F%2F127.0.0.2%3A1%2F&cookie=bad', 'cookie'],
    ['redirect=3&reason=%01', 'reason'],
    ['endless=1&location=ftp%3A%2F%2Fx', 'location'],
    ['silence=1&halt=x', 'halt'],
    ['status=500&raw=not*base64', 'raw'],
  ])('with %s answers 400 naming %s before any other knob acts', async (query, knob) => {
    const response = await fetch(`${site}?${query}`, { redirect: 'manual' });
    expect(response.status).toBe(400);
    expect(await response.text()).toMatch(new RegExp(`^${knob} must `));
  });

  it('answers CORS preflights for the three request headers, whatever the knobs', async () => {
    const response = await fetch(`${site}?status=500&drop=1`, {
      method: 'OPTIONS',
      headers: { Origin: 'http://localhost:1420', 'Access-Control-Request-Method': 'GET' },
    });
    expect(response.status).toBe(204);
    expect(response.headers.get('access-control-allow-origin')).toBe('*');
    expect(response.headers.get('access-control-allow-headers')).toBe('User-Agent, Accept, Accept-Language');
    expect((await fetch(`${site}?status=404`)).headers.get('access-control-allow-origin')).toBe('*');
  });
});

describe('access log', () => {
  it('records method, path with query and headers of each request', async () => {
    const probe = randomUUID();
    await fetch(`${site}category/forty-winks/?probe=${probe}`, { headers: { 'Accept-Language': 'de' } });
    const [entry, ...more] = logged(probe);
    expect(more).toHaveLength(0);
    expect(entry).toMatchObject({ method: 'GET', path: `/category/forty-winks/?probe=${probe}` });
    expect(entry!.headers['accept-language']).toBe('de');
  });

  it('is readable and truncatable through the API and /_log', async () => {
    const other = await startFixtureSite({ port: 0, stateDir, logFile: scratchLog() });
    try {
      await fetch(`${other.url}?one`);
      await fetch(`${other.url}forty-winks-001/?two`);
      expect(other.log().map((e) => e.path)).toEqual(['/?one', '/forty-winks-001/?two']);
      const viaHttp = (await (await fetch(`${other.url}_log`)).json()) as { path: string }[];
      expect(viaHttp.map((e) => e.path)).toEqual(['/?one', '/forty-winks-001/?two']);
      other.clearLog();
      expect(other.log()).toEqual([]);
      await fetch(`${other.url}?three`);
      expect((await fetch(`${other.url}_log`, { method: 'DELETE' })).status).toBe(204);
      expect(other.log()).toEqual([]);
    } finally {
      await other.close();
    }
  });
});

describe('over HTTP/2', () => {
  it('speaks HTTP/2 only, pacing knobs and the log included', async () => {
    const other = await startFixtureSite({ port: 0, stateDir, logFile: scratchLog(), http2: true });
    const session = connect(other.url);
    try {
      const answer = await new Promise<{ status: number; bytes: number }>((done, fail) => {
        const stream = session.request({ ':path': '/?size=3000&rate=10000' });
        let status = 0;
        let bytes = 0;
        stream.on('response', (headers) => (status = Number(headers[':status'])));
        stream.on('data', (chunk: Buffer) => (bytes += chunk.length));
        stream.on('end', () => done({ status, bytes }));
        stream.on('error', fail);
      });
      expect(answer).toEqual({ status: 200, bytes: 3000 });
      expect(other.log().map((e) => [e.path, e.version])).toEqual([['/?size=3000&rate=10000', '2.0']]);
      await expect(fetch(other.url)).rejects.toThrow();
    } finally {
      session.close();
      await other.close();
    }
  });
});

describe('running it', () => {
  let port: number;
  beforeAll(async () => {
    port = await freePort();
  });

  it('closes promptly with a never-ending response in flight', async () => {
    const other = await startFixtureSite({ port: 0, stateDir, logFile: scratchLog() });
    const response = await fetch(`${other.url}?endless=1`);
    await response.body!.getReader().read();
    await other.close();
  });

  it('refuses a port in use', async () => {
    const other = await startFixtureSite({ port: 0, stateDir, logFile: scratchLog() });
    try {
      await expect(startFixtureSite({ port: other.port, stateDir })).rejects.toThrow(/EADDRINUSE/);
    } finally {
      await other.close();
    }
  });

  it('starts from the command line, prints "ready", and wait.mjs sees it', async () => {
    const dir = scratchDir('fixture-cli-');
    const child = spawn(process.execPath, [join(__dirname, 'server.mjs'), '--port', String(port), '--state-dir', dir]);
    let out = '';
    child.stdout.on('data', (d) => (out += d));
    const exited = new Promise<number | null>((done) => child.on('exit', (code) => done(code)));
    const waited = spawn(process.execPath, [join(__dirname, 'wait.mjs'), '--port', String(port)]);
    expect(await new Promise((done) => waited.on('exit', done))).toBe(0);
    expect(out).toBe(`ready ${port}\n`);
    expect(statSync(join(dir, 'ca.pem')).size).toBeGreaterThan(0);
    child.kill('SIGTERM');
    expect(await exited).toBe(0);
  });

  it('wait.mjs gives up when nothing answers', async () => {
    const waited = spawn(process.execPath, [join(__dirname, 'wait.mjs'), '--port', String(port), '--timeout', '300']);
    expect(await new Promise((done) => waited.on('exit', done))).toBe(1);
  });
});
