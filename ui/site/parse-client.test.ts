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
    const next = parser.parse('issueImages', issuePage);
    const failure = expect(stuck).rejects.toThrow(new Error(tooLongMessage(limit)));
    vi.advanceTimersByTime(limit - 1);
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

  it('counts the limit from when a page reaches the worker, not from when it was asked for', async () => {
    const parser = client();
    const first = parser.parse('issueImages', issuePage);
    const second = parser.parse('issueImages', issuePage);
    vi.advanceTimersByTime(limit - 100);
    workers[0]!.answer();
    await first;
    vi.advanceTimersByTime(limit - 100);
    workers[0]!.answer();
    await expect(second).resolves.toEqual(['https://img.test/1.jpg']);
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
