// The parse worker: takes one page at a time, runs the parser it names and posts the plain result
// back, so pages are taken apart away from the thread that draws the interface.
import { runParseJob } from './parse-jobs';
import type { ParseReply, ParseRequest } from './parse-protocol';

interface WorkerScope {
  onmessage: ((event: MessageEvent<ParseRequest>) => void) | null;
  postMessage(reply: ParseReply): void;
}

const scope = self as unknown as WorkerScope;
scope.onmessage = (event) => scope.postMessage(runParseJob(event.data));
