export interface FixtureLogEntry {
  time: string;
  method: string;
  /** Path and query as the client sent them. */
  path: string;
  /** Header names lower-cased (Node's view). */
  headers: Record<string, string | string[] | undefined>;
  /** Header names and values as sent, in order. */
  rawHeaders: [string, string][];
  /** "1.1" or "2.0". */
  version: string;
}

export interface FixtureSiteOptions {
  /** 0 picks a free port. Default 18443. */
  port?: number;
  /** Where the CA, the server certificate and the access log live. */
  stateDir?: string;
  /** What `/` serves. Default 'generated'. */
  front?: 'generated' | 'captured';
  host?: string;
  /** Default: access.log in the state directory. */
  logFile?: string;
  /**
   * Also serve the reading benchmark's series and their full-size JPEG scans (made once into
   * `bench-images/` in the state directory, which takes a few minutes).
   */
  bench?: boolean;
  /** Speak HTTP/2 only (the pacing knobs work; `raw` and `reset` do not). */
  http2?: boolean;
  /** Awaited after logging and before answering each page request (path and query as sent). */
  beforeAnswer?: (path: string) => Promise<void> | void;
}

export interface FixtureSite {
  /** "https://127.0.0.1:PORT/" */
  url: string;
  port: number;
  stateDir: string;
  caFile: string;
  logFile: string;
  log(): FixtureLogEntry[];
  clearLog(): void;
  /**
   * Applies `knobs` (a query string, e.g. "silence=1") to requests whose path is `match`, or whose
   * path and query `match` tests true: `times` times, or until `clearFaults()`.
   */
  fault(match: string | RegExp, knobs: string, times?: number): void;
  clearFaults(): void;
  close(): Promise<void>;
}

export const DEFAULT_PORT: number;
export const defaultStateDir: string;
export function startFixtureSite(options?: FixtureSiteOptions): Promise<FixtureSite>;
