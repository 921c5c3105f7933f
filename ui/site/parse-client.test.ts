import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createParseClient, tooLongMessage, workerFailedMessage, type ParseWorker } from './parse-client';
import { runParseJob } from './parse-jobs';
import type { ParseReply, ParseRequest } from './parse-protocol';

/** A worker that keeps what it is sent; the test decides when and how it answers. */
class FakeWorker implements ParseWorker {
  onmessage: ((event: MessageEvent<ParseReply>) => void) | null = null;
  onerror: ((event: ErrorEvent) => void) | null = null;
  received: ParseRequest[] = [];
  terminated = false;
  defaultPrevented = false;

  postMessage(request: ParseRequest): void {
    this.received.push(request);
  }
  terminate(): void {
    this.terminated = true;
  }
  /** Answers the latest request as the real worker would: by running the parser. */
  answer(): void {
    this.reply(runParseJob(this.received.at(-1)!));
  }
  reply(reply: ParseReply): void {
    this.onmessage?.({ data: reply } as MessageEvent<ParseReply>);
  }
  fail(): void {
    this.onerror?.({ preventDefault: () => (this.defaultPrevented = true) } as unknown as ErrorEvent);
  }
}

const limit = 10_000;
let workers: FakeWorker[];

function client() {
  return createParseClient({
    createWorker: () => {
      const worker = new FakeWorker();
      workers.push(worker);
      return worker;
    },
    timeLimitMs: limit,
  });
}

const issuePage = '<img src="logo.png"><img src="//img.test/1.jpg">';

beforeEach(() => {
  workers = [];
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('the parse client', () => {
  it('starts no worker before it is needed, and one when prepared', () => {
    const parser = client();
    expect(workers).toHaveLength(0);
    parser.prepare();
    parser.prepare();
    expect(workers).toHaveLength(1);
  });

  it('ends a prepared worker once no page is on its way to it, and keeps one that has work', async () => {
    const parser = client();
    const first = parser.prepare();
    const second = parser.prepare();
    first();
    first();
    expect(workers[0]!.terminated).toBe(false);
    second();
    expect(workers[0]!.terminated).toBe(true);

    const handedOver = parser.prepare();
    expect(workers).toHaveLength(2);
    const parsed = parser.parse('issueImages', issuePage);
    handedOver();
    expect(workers[1]!.terminated).toBe(false);
    workers[1]!.answer();
    await expect(parsed).resolves.toEqual(['https://img.test/1.jpg']);
    // Kept for the next page once it has parsed one.
    expect(workers[1]!.terminated).toBe(false);
    expect(workers).toHaveLength(2);
  });

  it('hands one page at a time to one worker and gives back each result in order', async () => {
    const parser = client();
    const first = parser.parse('issueImages', issuePage);
    const second = parser.parse('coverImage', '<img class="book-cover" src="https://a.test/c.jpg">');
    expect(workers).toHaveLength(1);
    expect(workers[0]!.received.map((r) => r.job)).toEqual(['issueImages']);
    workers[0]!.answer();
    await expect(first).resolves.toEqual(['https://img.test/1.jpg']);
    expect(workers[0]!.received.map((r) => r.job)).toEqual(['issueImages', 'coverImage']);
    workers[0]!.answer();
    await expect(second).resolves.toBe('https://a.test/c.jpg');
    expect(workers).toHaveLength(1);
  });

  it('fails a parse with the message the worker sends', async () => {
    const parser = client();
    const result = parser.parse('issueImages', issuePage);
    workers[0]!.reply({ id: workers[0]!.received[0]!.id, ok: false, error: 'Maximum call stack size exceeded.' });
    await expect(result).rejects.toThrow(new Error('Maximum call stack size exceeded.'));
  });

  it('ignores an answer to a request it did not send', async () => {
    const parser = client();
    const result = parser.parse('issueImages', issuePage);
    workers[0]!.reply({ id: 999, ok: true, value: ['wrong'] });
    workers[0]!.answer();
    await expect(result).resolves.toEqual(['https://img.test/1.jpg']);
  });

  it('stops a parse that runs past the limit and gives the next page a fresh worker', async () => {
    const parser = client();
    const stuck = parser.parse('seriesDetail', '<div>'.repeat(100));
    vi.advanceTimersByTime(1000);
    const next = parser.parse('issueImages', issuePage);
    const failure = expect(stuck).rejects.toThrow(new Error(tooLongMessage(limit)));
    vi.advanceTimersByTime(limit - 1001);
    expect(workers[0]!.terminated).toBe(false);
    vi.advanceTimersByTime(1);
    await failure;
    expect(workers[0]!.terminated).toBe(true);
    expect(workers).toHaveLength(2);
    // A late answer from the stopped worker reaches nobody.
    workers[0]!.answer();
    expect(workers[1]!.received.map((r) => r.job)).toEqual(['issueImages']);
    workers[1]!.answer();
    await expect(next).resolves.toEqual(['https://img.test/1.jpg']);
  });

  /** Settles the promise's outcome into a value the test can look at without awaiting it. */
  const outcome = (promise: Promise<unknown>) => {
    const seen: { value?: unknown; error?: string } = {};
    promise.then(
      (value) => (seen.value = value),
      (error: Error) => (seen.error = error.message),
    );
    return seen;
  };

  it("counts each page's limit from when it was handed over, not from when the worker takes it", async () => {
    const parser = client();
    const first = outcome(parser.parse('issueImages', issuePage));
    vi.advanceTimersByTime(2000);
    const second = outcome(parser.parse('issueImages', issuePage));
    vi.advanceTimersByTime(1000);
    const third = outcome(parser.parse('coverImage', '<img class="book-cover" src="https://a.test/c.jpg">'));
    // The first takes 6 s; the second then has until 12 s, the third until 13 s.
    await vi.advanceTimersByTimeAsync(3000);
    workers[0]!.answer();
    await vi.advanceTimersByTimeAsync(5900);
    workers[0]!.answer();
    await vi.advanceTimersByTimeAsync(1099);
    expect(first.value).toEqual(['https://img.test/1.jpg']);
    expect(second.value).toEqual(['https://img.test/1.jpg']);
    expect(workers[0]!.received.map((r) => r.job)).toEqual(['issueImages', 'issueImages', 'coverImage']);
    expect(third).toEqual({});
    await vi.advanceTimersByTimeAsync(1);
    expect(third).toEqual({ error: tooLongMessage(limit) });
    expect(workers[0]!.terminated).toBe(true);
  });

  it('ends a stuck parse and serves the pages behind it from a fresh worker, each within its own limit', async () => {
    const parser = client();
    const stuck = outcome(parser.parse('seriesDetail', '<div>'.repeat(100)));
    // Handed over with the stuck page: its limit passes while it waits.
    const alongside = outcome(parser.parse('issueImages', issuePage));
    vi.advanceTimersByTime(4000);
    const later = outcome(parser.parse('issueImages', issuePage));
    await vi.advanceTimersByTimeAsync(6000);
    expect(stuck).toEqual({ error: tooLongMessage(limit) });
    expect(alongside).toEqual({ error: tooLongMessage(limit) });
    expect(workers[0]!.terminated).toBe(true);
    expect(later).toEqual({});
    const fresh = workers.at(-1)!;
    expect(fresh.terminated).toBe(false);
    expect(fresh.received.map((r) => r.job)).toEqual(['issueImages']);
    // Its own limit runs to 14 s; an answer just before then is taken.
    await vi.advanceTimersByTimeAsync(3999);
    fresh.answer();
    await vi.advanceTimersByTimeAsync(0);
    expect(later).toEqual({ value: ['https://img.test/1.jpg'] });
  });

  it('never hands a page whose limit has passed to a worker', async () => {
    const parser = client();
    const slow = outcome(parser.parse('issueImages', issuePage));
    const queued = outcome(parser.parse('issueImages', issuePage));
    await vi.advanceTimersByTimeAsync(limit);
    expect(slow.error).toBe(tooLongMessage(limit));
    expect(queued.error).toBe(tooLongMessage(limit));
    // Whatever worker the queued page reached was ended with it: none is left working on it.
    expect(workers.filter((w) => !w.terminated && w.received.length > 0)).toEqual([]);
  });

  it('reports a failed worker as an unreadable page and starts afresh', async () => {
    const parser = client();
    const lost = parser.parse('issueImages', issuePage);
    workers[0]!.fail();
    await expect(lost).rejects.toThrow(new Error(workerFailedMessage));
    expect(workers[0]!.terminated).toBe(true);
    expect(workers[0]!.defaultPrevented).toBe(true);
    const next = parser.parse('issueImages', issuePage);
    expect(workers).toHaveLength(2);
    workers[1]!.answer();
    await expect(next).resolves.toEqual(['https://img.test/1.jpg']);
  });

  it('reports a worker that cannot be started and tries again for the next page', async () => {
    let attempts = 0;
    const parser = createParseClient({
      createWorker: () => {
        attempts += 1;
        if (attempts === 1) throw new Error('SecurityError');
        const worker = new FakeWorker();
        workers.push(worker);
        return worker;
      },
      timeLimitMs: limit,
    });
    await expect(parser.parse('issueImages', issuePage)).rejects.toThrow(new Error(workerFailedMessage));
    const next = parser.parse('issueImages', issuePage);
    workers[0]!.answer();
    await expect(next).resolves.toEqual(['https://img.test/1.jpg']);
  });
});
