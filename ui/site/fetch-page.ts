// The page fetcher: GET one catalogue page with browser-like headers and return its HTML text.
// Inside the desktop host the host's HTTP client makes the request (and applies the request
// scope); in a plain browser the interface makes it with fetch.
import { stallBytesPerSecond, stallSeconds } from '../config';
import { invoke, isInsideHost } from '../host/bridge';
import { watchForStall } from './stall-watch';

export const catalogueRequestHeaders: Readonly<Record<string, string>> = Object.freeze({
  'User-Agent':
    'Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36',
  Accept: 'text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8',
  'Accept-Language': 'en-US,en;q=0.9',
});

/**
 * Inside the host, the limit on setting up the connection (name, TCP, TLS). Once connected, the
 * host ends a transfer only when it stops making progress, as browser mode does.
 */
export const connectTimeLimitMs = 25_000;

/**
 * Browser mode's bound on a page body, the host's own: the largest real page is about 1 MB, and
 * an unbounded hostile one would make the page decode and parse whatever it is sent.
 */
export const maxPageBytes = 8 * 1024 * 1024;

interface SentResponse {
  status: number;
  statusText?: string;
  rid: number;
}

// http_read_body answers with base64 of "piece + 0", or of the single byte 1 at the end.
const PIECE_MARKER = 0;
const END_MARKER = 1;

function asError(reason: unknown): Error {
  return reason instanceof Error ? reason : new Error(String(reason));
}

function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function malformed(command: string): Error {
  return new Error(`${command}: malformed reply from the host`);
}

/**
 * The URL as the web view's own parser writes it, which is what a browser would request: tab, LF
 * and CR dropped, backslashes read as slashes, spaces escaped. Text that does not parse goes to
 * the host unchanged, which refuses it with the scope message.
 */
function asBrowserWould(url: string): string {
  try {
    return new URL(url).href;
  } catch {
    return url;
  }
}

async function fetchThroughHost(url: string): Promise<string> {
  try {
    const rid = await invoke<number>('http_fetch', {
      method: 'GET',
      url: asBrowserWould(url),
      headers: Object.entries(catalogueRequestHeaders),
      connectTimeout: connectTimeLimitMs,
    });
    const response = await invoke<SentResponse>('http_send', { rid });
    if (typeof response?.status !== 'number' || typeof response.rid !== 'number') throw malformed('http_send');
    // A body the fetcher stops reading (a failed page's, or one it cannot understand) is let go at
    // once, so the host does not keep its transfer for the rest of the run.
    const abandon = (failure: Error): Error => {
      invoke('http_cancel_body', { rid: response.rid }).catch(() => {});
      return failure;
    };
    // The phrase is the host's standard one for the code, never the server's own status line, so
    // a hostile site cannot write text into the message; a code without a phrase reads "HTTP 520".
    if (response.status < 200 || response.status > 299) {
      throw abandon(new Error(`HTTP ${response.status} ${response.statusText ?? ''}`.trim()));
    }
    const pieces: Uint8Array[] = [];
    let length = 0;
    for (;;) {
      const reply = await invoke<string>('http_read_body', { rid: response.rid });
      if (typeof reply !== 'string') throw abandon(malformed('http_read_body'));
      let bytes: Uint8Array;
      try {
        bytes = decodeBase64(reply);
      } catch {
        throw abandon(malformed('http_read_body'));
      }
      const marker = bytes[bytes.length - 1];
      if (bytes.length === 1 && marker === END_MARKER) break;
      if (marker !== PIECE_MARKER) throw abandon(malformed('http_read_body'));
      const piece = bytes.subarray(0, bytes.length - 1);
      pieces.push(piece);
      length += piece.length;
    }
    // Decoded once, at the end: a multi-byte character may be split across pieces.
    const body = new Uint8Array(length);
    let offset = 0;
    for (const piece of pieces) {
      body.set(piece, offset);
      offset += piece.length;
    }
    return new TextDecoder('utf-8').decode(body);
  } catch (reason) {
    throw asError(reason);
  }
}

/**
 * Browser mode: one fetch with the catalogue headers, a bound on the body's size, and the same
 * progress rule as the host (`watchForStall`): the request ends once `stallLimitSeconds` whole
 * seconds in a row have each brought less than the build's threshold, the wait for the headers
 * bringing nothing, so a request that gets no answer, or whose answer stops or drips, ends while a
 * slow page that keeps moving completes however long it takes. The messages ("Request failed with
 * status code …", "timeout of …ms exceeded", "Network Error", "maxContentLength size of …
 * exceeded") are worded as the HTTP library the interface used to ship with worded them, so a page
 * shows the same texts as before; they are not the browser's own.
 */
export async function fetchWithoutHost(url: string, stallLimitSeconds: number = stallSeconds): Promise<string> {
  const controller = new AbortController();
  const watch = watchForStall({ minBytesPerSecond: stallBytesPerSecond, seconds: stallLimitSeconds }, () =>
    controller.abort(),
  );
  const failure = () =>
    controller.signal.aborted
      ? new Error(`timeout of ${stallLimitSeconds * 1000}ms exceeded`)
      : new Error('Network Error');
  try {
    let response: Response;
    try {
      response = await fetch(url, { method: 'GET', headers: catalogueRequestHeaders, signal: controller.signal });
    } catch {
      throw failure();
    }
    if (response.status < 200 || response.status > 299) {
      response.body?.cancel().catch(() => {});
      throw new Error(`Request failed with status code ${response.status}`);
    }
    const tooLarge = () => new Error(`maxContentLength size of ${maxPageBytes} exceeded`);
    if (Number(response.headers.get('content-length')) > maxPageBytes) {
      response.body?.cancel().catch(() => {});
      throw tooLarge();
    }
    try {
      return await boundedText(response, maxPageBytes, watch.arrived);
    } catch (reason) {
      throw reason === bodyTooLarge ? tooLarge() : failure();
    }
  } finally {
    watch.stop();
  }
}

const bodyTooLarge = Symbol('body too large');

/**
 * The body decoded as UTF-8, read no further than `limit` bytes (else throws `bodyTooLarge`);
 * `arrived` hears the size of each piece as it comes.
 */
async function boundedText(response: Response, limit: number, arrived: (bytes: number) => void): Promise<string> {
  if (!response.body) return '';
  const reader = response.body.getReader();
  const decoder = new TextDecoder('utf-8');
  let text = '';
  let received = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return text + decoder.decode();
    received += value.byteLength;
    arrived(value.byteLength);
    if (received > limit) {
      reader.cancel().catch(() => {});
      throw bodyTooLarge;
    }
    text += decoder.decode(value, { stream: true });
  }
}

/** The HTML text of one catalogue page, by its absolute URL. Fails with a message text only. */
export function fetchPage(url: string): Promise<string> {
  return isInsideHost() ? fetchThroughHost(url) : fetchWithoutHost(url);
}
