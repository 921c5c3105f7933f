// Where the loaders take pages apart: in a Web Worker, so that input and painting never wait for a
// large page. Where there is no Worker (unit tests under Node or jsdom) the same parsers run on
// the calling thread, loaded on first use, and answer in the same way.
import { createParseClient, type ParseClient } from './parse-client';
import type { ParseJobName, ParseJobResult } from './parse-protocol';

/**
 * The site's largest real pages (a 985-issue series, a 340 KB issue) parse in under 0.1 s; a page
 * not parsed 10 s after it was handed over is hostile markup (deep nesting makes the parser
 * quadratic), a page far beyond anything the site serves, or stuck behind one, and the user is
 * better served by a message.
 */
export const parseTimeLimitMs = 10_000;

let client: ParseClient | undefined;

function workerClient(): ParseClient {
  client ??= createParseClient({
    createWorker: () => new Worker(new URL('./parse-worker.ts', import.meta.url), { type: 'module' }),
    timeLimitMs: parseTimeLimitMs,
  });
  return client;
}

const hasWorkers = () => typeof Worker !== 'undefined';

/** Parses a page with the named parser; fails with a message when the page cannot be read. */
export async function parsePage<J extends ParseJobName>(job: J, html: string): Promise<ParseJobResult<J>> {
  if (hasWorkers()) return workerClient().parse(job, html);
  const { runParseJob } = await import('./parse-jobs');
  const reply = runParseJob({ id: 0, job, html });
  if (!reply.ok) throw new Error(reply.error);
  return reply.value as ParseJobResult<J>;
}

/**
 * Gets the parser ready while a page is still being fetched. The call it returns says that page
 * has been handed to `parsePage` or will not come; it must be made either way.
 */
export function prepareParser(): () => void {
  return hasWorkers() ? workerClient().prepare() : () => {};
}
