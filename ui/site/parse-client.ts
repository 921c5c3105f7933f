// Hands pages to a parse worker one at a time and gives back the parsers' results. A parse that
// runs past the time limit, or a worker that fails, ends that worker: the page is reported as
// unreadable and the next page gets a fresh worker.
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
  job: ParseJobName;
  html: string;
  resolve(value: unknown): void;
  reject(error: Error): void;
}

interface Running extends Job {
  id: number;
  timer: ReturnType<typeof setTimeout>;
}

export function createParseClient({ createWorker, timeLimitMs }: ParseClientOptions): ParseClient {
  const waiting: Job[] = [];
  let worker: ParseWorker | null = null;
  let running: Running | null = null;
  let lastId = 0;
  let awaited = 0; // pages prepared for and not yet handed over or given up

  const discardWorker = () => {
    if (!worker) return;
    worker.onmessage = null;
    worker.onerror = null;
    worker.terminate();
    worker = null;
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
      next.reject(new Error(workerFailedMessage));
      startNext();
      return;
    }
    const id = ++lastId;
    const timer = setTimeout(() => {
      discardWorker();
      settle({ error: new Error(tooLongMessage(timeLimitMs)) });
    }, timeLimitMs);
    running = { ...next, id, timer };
    target.postMessage({ id, job: next.job, html: next.html });
  }

  return {
    parse<J extends ParseJobName>(job: J, html: string): Promise<ParseJobResult<J>> {
      return new Promise<ParseJobResult<J>>((resolve, reject) => {
        waiting.push({ job, html, resolve: resolve as (value: unknown) => void, reject });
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
