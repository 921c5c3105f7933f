import { afterEach, describe, expect, inject, it, vi } from 'vitest';
import cases from '../../e2e/shared/stall-cases.json';
import { catalogueRequestHeaders, fetchPage, fetchWithoutHost, maxPageBytes } from './fetch-page';

type Call = [command: string, args: Record<string, unknown>];

interface HostScript {
  status?: number;
  statusText?: string;
  body?: Uint8Array;
  /** Sizes of the pieces the body is read in; the rest comes as one last piece. */
  pieces?: number[];
  /** Makes a command fail with this rejection value. */
  fail?: { command: string; reason: unknown };
  /** Replaces the replies of http_read_body. */
  readReplies?: unknown[];
}

const encode = (bytes: Uint8Array | number[]) => Buffer.from(Uint8Array.from(bytes)).toString('base64');

/** A stand-in for the host's bridge that replays the HTTP facility's protocol. */
function installHost(script: HostScript): Call[] {
  const calls: Call[] = [];
  const body = script.body ?? new Uint8Array();
  const pieces: Uint8Array[] = [];
  let at = 0;
  for (const size of script.pieces ?? []) {
    pieces.push(body.subarray(at, at + size));
    at += size;
  }
  if (at < body.length) pieces.push(body.subarray(at));
  const replies = script.readReplies ?? [...pieces.map((p) => encode([...p, 0])), encode([1])];
  let released = false;
  const invoke = async (command: string, args: Record<string, unknown> = {}) => {
    calls.push([command, args]);
    if (script.fail?.command === command) throw script.fail.reason;
    switch (command) {
      case 'http_fetch':
        return 7;
      case 'http_send':
        expect(args).toEqual({ rid: 7 });
        return { status: script.status ?? 200, statusText: script.statusText ?? 'OK', url: 'x', headers: [], rid: 11 };
      case 'http_read_body': {
        expect(args).toEqual({ rid: 11 });
        if (released) throw new Error('unknown body id 11');
        const reply = replies.shift();
        if (replies.length === 0 && script.readReplies === undefined) released = true;
        return reply;
      }
      case 'http_cancel_body':
        expect(args).toEqual({ rid: 11 });
        released = true;
        return null;
      default:
        throw new Error(`unexpected command ${command}`);
    }
  };
  vi.stubGlobal('window', { __INKVOYAGE__: { invoke } });
  return calls;
}

const utf8 = (text: string) => new TextEncoder().encode(text);
const bytes = (...parts: (string | number[])[]) =>
  Uint8Array.from(parts.flatMap((p) => (typeof p === 'string' ? [...utf8(p)] : p)));

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('fetchPage inside the host', () => {
  it('starts the request with the catalogue headers and a 25 s connect limit', async () => {
    const calls = installHost({ body: utf8('<html></html>') });
    await expect(fetchPage('https://readallcomics.com/category/x/')).resolves.toBe('<html></html>');
    expect(calls[0]).toEqual([
      'http_fetch',
      {
        method: 'GET',
        url: 'https://readallcomics.com/category/x/',
        headers: [
          [
            'User-Agent',
            'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36',
          ],
          ['Accept', 'text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8'],
          ['Accept-Language', 'en-US,en;q=0.9'],
        ],
        connectTimeout: 25000,
      },
    ]);
    expect(calls.map(([c]) => c)).toEqual(['http_fetch', 'http_send', 'http_read_body', 'http_read_body']);
  });

  it.each([
    // "é" is C3 A9, the bat is F0 9F A6 87: the pieces cut through both.
    ['pieces split inside multi-byte characters', bytes('caf', [0xc3], [0xa9, 0xf0, 0x9f], [0xa6, 0x87], '!'), [4, 3, 2], 'café🦇!'],
    ['one byte per piece', bytes('né'), [1, 1, 1], 'né'],
    ['a leading byte-order mark is dropped', bytes([0xef, 0xbb, 0xbf], '<p>'), [2], '<p>'],
    ['a later byte-order mark stays', bytes('a', [0xef, 0xbb, 0xbf]), [], 'a\ufeff'],
    ['invalid bytes become U+FFFD', bytes('a', [0xff], 'b', [0xe9], 'c'), [2], 'a\ufffdb\ufffdc'],
    ['a truncated sequence at the end becomes U+FFFD', bytes('x', [0xe2, 0x82]), [2], 'x\ufffd'],
    ['the empty body is the empty text', new Uint8Array(), [], ''],
    ['empty pieces are allowed', bytes('ab'), [0, 1, 0], 'ab'],
  ])('%s', async (_name, body, pieces, text) => {
    installHost({ body, pieces });
    await expect(fetchPage('https://readallcomics.com/')).resolves.toBe(text);
  });

  it.each([
    [404, 'Not Found', 'HTTP 404 Not Found'],
    [520, '', 'HTTP 520'],
    [199, 'Custom', 'HTTP 199 Custom'],
    [300, 'Multiple Choices', 'HTTP 300 Multiple Choices'],
    [500, '  Internal Server Error ', 'HTTP 500   Internal Server Error'],
  ])('status %i (%j) fails as %j, letting the unread body go', async (status, statusText, message) => {
    const calls = installHost({ status, statusText, body: utf8('not read') });
    await expect(fetchPage('https://readallcomics.com/x/')).rejects.toThrow(new Error(message));
    expect(calls.map(([c]) => c)).toEqual(['http_fetch', 'http_send', 'http_cancel_body']);
  });

  it.each([200, 204, 299])('status %i is a success', async (status) => {
    installHost({ status, body: utf8('ok') });
    await expect(fetchPage('https://readallcomics.com/')).resolves.toBe('ok');
  });

  it.each([
    ['http_fetch', new Error('url not allowed on the configured scope: https://evil.example/')],
    ['http_send', new Error('error sending request for url (https://readallcomics.com/)')],
    ['http_read_body', new Error('connection reset while reading the body')],
  ])('a failing %s passes its message on unchanged', async (command, reason) => {
    installHost({ body: utf8('x'), fail: { command, reason } });
    const failure = await fetchPage('https://readallcomics.com/').catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(reason.message);
  });

  it.each([
    ['a tab, LF and CR inside', 'https://readallcomics.com/cate\tgory/x\n-y\r/', 'https://readallcomics.com/category/x-y/'],
    ['a fragment with a space', 'https://readallcomics.com/x/#top of page', 'https://readallcomics.com/x/#top%20of%20page'],
    ['backslashes', 'https:\\\\readallcomics.com\\category\\x\\', 'https://readallcomics.com/category/x/'],
    ['spaces around it', '  https://readallcomics.com/x/ ', 'https://readallcomics.com/x/'],
    ['a host in capitals and no path', 'https://READALLCOMICS.com', 'https://readallcomics.com/'],
    ['a space inside the query', 'https://readallcomics.com/?story=a b&s=', 'https://readallcomics.com/?story=a%20b&s='],
    ['text that is no URL', 'not a url', 'not a url'],
    ['a host with a space', 'https://readall comics.com/', 'https://readall comics.com/'],
    ['nothing', '', ''],
  ])('hands the host the URL as a browser would request it: %s', async (_name, url, sent) => {
    const calls = installHost({ body: utf8('x') });
    await fetchPage(url);
    expect(calls[0]?.[1]['url']).toBe(sent);
  });

  it('turns a plain-text rejection into an Error with that text', async () => {
    installHost({ fail: { command: 'http_send', reason: 'error following redirect for url (u)' } });
    await expect(fetchPage('https://readallcomics.com/')).rejects.toThrow(new Error('error following redirect for url (u)'));
  });

  it.each([
    ['an empty reply', ['']],
    ['a piece without its marker', [encode([0x61, 0x62])]],
    ['a reply that is not text', [42]],
    ['a reply that is not base64', ['*not base64*']],
  ])('stops with a clear error on %s', async (_name, readReplies) => {
    installHost({ readReplies });
    await expect(fetchPage('https://readallcomics.com/')).rejects.toThrow('http_read_body: malformed reply from the host');
  });
});

describe('fetchPage in a browser', () => {
  const site = inject('fixtureSiteUrl');

  it('returns the page text and sends the catalogue headers', async () => {
    await expect(fetchPage(`${site}category/forty-winks/`)).resolves.toContain('Forty Winks');
    const echo = JSON.parse(await fetchPage(`${site}_echo`)) as { headers: Record<string, string> };
    for (const [name, value] of Object.entries(catalogueRequestHeaders)) {
      expect(echo.headers[name.toLowerCase()]).toBe(value);
    }
  });

  it('follows redirects to the final page', async () => {
    await expect(fetchPage(`${site}blank-slate-002?redirect=3`)).resolves.toContain('Blank Slate 002');
  });

  it.each([404, 418, 500, 520])('fails on status %i with the library text', async (status) => {
    await expect(fetchPage(`${site}?status=${status}`)).rejects.toThrow(
      new Error(`Request failed with status code ${status}`),
    );
  });

  it('decodes a page declared ISO-8859-1 as UTF-8', async () => {
    const text = await fetchPage(`${site}?latin1=1`);
    expect(text).toContain('Caf\ufffd na\ufffdve \ufffd</h1>');
  });

  it('returns the empty text for an empty body', async () => {
    await expect(fetchPage(`${site}?empty=1`)).resolves.toBe('');
  });

  it.each([
    ['a dropped connection', `?drop=1`],
    ['a closed port', null],
  ])('fails with "Network Error" on %s', async (_name, query) => {
    const url = query === null ? 'https://127.0.0.1:9/' : `${site}${query}`;
    await expect(fetchPage(url)).rejects.toThrow(new Error('Network Error'));
  });

  // With a one-second window, so each fault ends within a second or two of real time.
  it.each([
    ['headers come late', 'delay=5000'],
    ['no answer comes at all', 'hang=1'],
    ['the headers come, then silence', 'silence=1'],
    ['the body stalls after its first kilobyte', 'stall=5000'],
    ['the body drips a byte every 200 ms', 'drip=200'],
  ])('ends with the time-out message when %s', async (_name, knob) => {
    await expect(fetchWithoutHost(`${site}?${knob}`, 1)).rejects.toThrow(new Error('timeout of 1000ms exceeded'));
  });

  // The exchanges the host's client meets in its own tests (host/tests/http/stall_test.cpp, over
  // HTTP/1.1 and HTTP/2), side by side: each must end as it does there.
  describe.concurrent('the timed exchanges both layers share', () => {
    const window = cases.exchanges.seconds;
    it.each(cases.exchanges.cases.map((exchange) => [exchange.name, exchange] as const))(
      '%s',
      async (_name, exchange) => {
        const began = Date.now();
        const outcome = await fetchWithoutHost(`${site}?${exchange.knobs}`, window).then(
          () => 'completes',
          (error: Error) => error.message,
        );
        const took = Date.now() - began;
        expect(outcome).toBe(exchange.ends === 'completes' ? 'completes' : `timeout of ${window * 1000}ms exceeded`);
        if (exchange.endsAt !== undefined) {
          expect(took).toBeGreaterThanOrEqual(window * 1000 - 500);
          expect(took).toBeLessThan(exchange.endsAt + 6000);
        }
      },
      30_000,
    );
  });

  it('completes a page that arrives slowly but steadily, long after the stall limit', async () => {
    // 48 KB at 16 KB/s: three seconds against a two-second window.
    await expect(fetchWithoutHost(`${site}?size=49152&rate=16384`, 2)).resolves.toHaveLength(49152);
  });

  it('fails with "Network Error" when the connection is reset in the middle of the body', async () => {
    await expect(fetchPage(`${site}?reset=1`)).rejects.toThrow(new Error('Network Error'));
  });

  it('reads a body up to 8 MiB', async () => {
    await expect(fetchPage(`${site}?size=${maxPageBytes}`)).resolves.toHaveLength(maxPageBytes);
  });

  it.each([
    ['a declared 50 MB page', 'size=52428800'],
    ['a declared length one byte over', `size=${maxPageBytes + 1}`],
    ['a body that never ends', 'endless=1'],
  ])('fails on %s once past 8 MiB', async (_name, knob) => {
    await expect(fetchPage(`${site}?${knob}`)).rejects.toThrow(new Error('maxContentLength size of 8388608 exceeded'));
  });
});


/** When the fake network answers: the headers (never when null), then pieces of body, then the end. */
interface Delivery {
  headersAt: number | null;
  pieces?: [atMs: number, bytes: number][];
}

/** One piece a second, in the middle of each second from `from`, until `total` bytes have come. */
function steady(bytesPerSecond: number, total: number, from = 0): [number, number][] {
  const pieces: [number, number][] = [];
  for (let sent = 0, at = from + 500; sent < total; at += 1000) {
    const bytes = Math.min(bytesPerSecond, total - sent);
    pieces.push([at, bytes]);
    sent += bytes;
  }
  return pieces;
}

/**
 * A fetch whose answer comes as `delivery` says, on fake timers, and which behaves as the
 * browser's on abort: a pending fetch rejects, and a body being read fails.
 */
function installNetwork(delivery: Delivery): void {
  vi.stubGlobal('fetch', (_url: string, init: RequestInit) => {
    const timers: ReturnType<typeof setTimeout>[] = [];
    const aborted = () => new DOMException('aborted', 'AbortError');
    return new Promise((resolve, reject) => {
      init.signal?.addEventListener('abort', () => {
        for (const timer of timers) clearTimeout(timer);
        reject(aborted());
      });
      if (delivery.headersAt === null) return;
      timers.push(
        setTimeout(() => {
          const body = new ReadableStream<Uint8Array>({
            start(controller) {
              const pieces = delivery.pieces ?? [];
              for (const [at, bytes] of pieces) {
                timers.push(setTimeout(() => controller.enqueue(new Uint8Array(bytes).fill(0x78)), at - delivery.headersAt!));
              }
              const last = pieces.at(-1);
              if (last) timers.push(setTimeout(() => controller.close(), last[0] - delivery.headersAt!));
              init.signal?.addEventListener('abort', () => controller.error(aborted()));
            },
          });
          resolve({ status: 200, headers: new Headers(), body } as unknown as Response);
        }, delivery.headersAt),
      );
    });
  });
}

describe('the progress limit in a browser', () => {
  const fakeTimers = () =>
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'performance'] });

  it.each<[string, Delivery, number]>([
    ['no answer comes', { headersAt: null }, 30_000],
    ['the headers come, then silence', { headersAt: 2_000 }, 30_000],
    ['the body drips a byte every 3 s', { headersAt: 0, pieces: Array.from({ length: 30 }, (_, n) => [n * 3000 + 100, 1]) }, 30_000],
    ['the body comes at 1023 bytes a second', { headersAt: 0, pieces: steady(1023, 100_000) }, 30_000],
    ['a fast first part is followed by silence', { headersAt: 0, pieces: [[200, 200_000], [300_000, 1]] }, 31_000],
  ])('ends a request when %s, after 30 s without a kilobyte a second', async (_name, delivery, endsAt) => {
    fakeTimers();
    installNetwork(delivery);
    let settled = false;
    const result = fetchPage('https://readallcomics.com/').finally(() => {
      settled = true;
    });
    result.catch(() => {});
    await vi.advanceTimersByTimeAsync(endsAt - 1);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await expect(result).rejects.toThrow(new Error('timeout of 30000ms exceeded'));
  });

  it.each<[string, Delivery, number]>([
    ['1 MB at 20 KB/s, 52 s in all', { headersAt: 0, pieces: steady(20 * 1024, 1024 * 1024) }, 1024 * 1024],
    ['a kilobyte a second for two minutes', { headersAt: 0, pieces: steady(1024, 120 * 1024) }, 120 * 1024],
    ['headers after 20 s, then 200 KB at 20 KB/s', { headersAt: 20_000, pieces: steady(20 * 1024, 200 * 1024, 20_000) }, 200 * 1024],
  ])('completes a page that keeps moving: %s', async (_name, delivery, length) => {
    fakeTimers();
    installNetwork(delivery);
    const result = fetchPage('https://readallcomics.com/');
    await vi.advanceTimersByTimeAsync(200_000);
    await expect(result).resolves.toHaveLength(length);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('stops watching once the request has failed', async () => {
    fakeTimers();
    vi.stubGlobal('fetch', async () => ({ status: 503, headers: new Headers(), body: null }) as unknown as Response);
    await expect(fetchPage('https://readallcomics.com/')).rejects.toThrow(new Error('Request failed with status code 503'));
    expect(vi.getTimerCount()).toBe(0);
  });

  it.each([0, -1, 2.5, Number.NaN])('refuses a stall limit of %d seconds', async (seconds) => {
    await expect(fetchWithoutHost('https://readallcomics.com/', seconds)).rejects.toThrow(
      new Error(`stall limit must be a whole number of seconds, got ${seconds}`),
    );
  });
});
