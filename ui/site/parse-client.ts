// Hands pages to a parse worker one at a time and gives back the parsers' results. Each page's
// time limit counts from when it was handed over, so a page queued behind a slow one waits no
// longer than its own limit. A parse still running when its page's limit passes, or a worker that
// fails, ends that worker: the page is reported as unreadable and the pages behind it get a fresh
// worker.
import type { ParseJobName, ParseJobResult, ParseReply, ParseRequest } from './parse-protocol';

/** The part of a Worker the client uses; tests pass a fake. */
export interface ParseWorker {
  onmessage: ((event: MessageEvent<ParseReply>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
  postMessage(request: ParseRequest): void;
  terminate(): void;
}

export interface ParseClientOptions {
  createWorker(): ParseWorker;
  timeLimitMs: number;
}

export interface ParseClient {
  parse<J extends ParseJobName>(job: J, html: string): Promise<ParseJobResult<J>>;
  /**
   * Starts the worker now, so it has loaded by the time the page on its way arrives. Returns the
   * call that says the page will not come after all: a worker that no page is then on its way to,
   * and that has nothing to parse, is ended (it holds a script engine of its own), and the next
   * page prepares a fresh one while it loads.
   */
  prepare(): () => void;
}

export function tooLongMessage(timeLimitMs: number): string {
  return `The page could not be read: parsing it took longer than ${timeLimitMs / 1000} seconds.`;
}

export const workerFailedMessage = 'The page could not be read: the page parser stopped unexpectedly.';

interface Job {
  id: number;
  job: ParseJobName;
  html: string;
  resolve(value: unknown): void;
  reject(error: Error): void;
  /** Ends the page once its limit, counted from when it was handed over, has passed. */
  timer?: ReturnType<typeof setTimeout>;
}

export function createParseClient({ createWorker, timeLimitMs }: ParseClientOptions): ParseClient {
  const waiting: Job[] = [];
  let worker: ParseWorker | null = null;
  let running: Job | null = null;
  let lastId = 0;
  let awaited = 0; // pages prepared for and not yet handed over or given up

  const discardWorker = () => {
    if (!worker) return;
    worker.onmessage = null;
    worker.onerror = null;
    worker.terminate();
    worker = null;
  };

  /** The page's limit has passed: a waiting page leaves the queue, a running one ends its worker. */
  const expire = (job: Job) => {
    const tooLong = new Error(tooLongMessage(timeLimitMs));
    if (job === running) {
      discardWorker();
      settle({ error: tooLong });
      return;
    }
    const at = waiting.indexOf(job);
    if (at < 0) return;
    waiting.splice(at, 1);
    job.reject(tooLong);
  };

  const settle = (outcome: { value: unknown } | { error: Error }) => {
    const job = running;
    if (!job) return;
    running = null;
    clearTimeout(job.timer);
    if ('error' in outcome) job.reject(outcome.error);
    else job.resolve(outcome.value);
    startNext();
  };

  const ensureWorker = (): ParseWorker => {
    if (worker) return worker;
    const created = createWorker();
    created.onmessage = (event) => {
      const reply = event.data;
      if (!running || reply?.id !== running.id) return;
      settle(reply.ok ? { value: reply.value } : { error: new Error(reply.error) });
    };
    created.onerror = (event) => {
      // The failure is answered here; the browser need not report it as well.
      event.preventDefault?.();
      discardWorker();
      settle({ error: new Error(workerFailedMessage) });
    };
    worker = created;
    return created;
  };

  function startNext(): void {
    if (running) return;
    const next = waiting.shift();
    if (!next) return;
    let target: ParseWorker;
    try {
      target = ensureWorker();
    } catch {
      clearTimeout(next.timer);
      next.reject(new Error(workerFailedMessage));
      startNext();
      return;
    }
    running = next;
    target.postMessage({ id: next.id, job: next.job, html: next.html });
  }

  return {
    parse<J extends ParseJobName>(job: J, html: string): Promise<ParseJobResult<J>> {
      return new Promise<ParseJobResult<J>>((resolve, reject) => {
        const handedOver: Job = { id: ++lastId, job, html, resolve: resolve as (value: unknown) => void, reject };
        handedOver.timer = setTimeout(() => expire(handedOver), timeLimitMs);
        waiting.push(handedOver);
        startNext();
      });
    },
    prepare() {
      try {
        ensureWorker();
      } catch {
        // The next parse tries again and reports the failure.
      }
      awaited++;
      let withdrawn = false;
      return () => {
        if (withdrawn) return;
        withdrawn = true;
        awaited--;
        if (awaited === 0 && !running && waiting.length === 0) discardWorker();
      };
    },
  };
}
