// When an answer comes and how its bytes go out: `delay`, `drop` and `hang` before anything is
// sent; `stall`, `silence`, `drip`, `rate`, `halt` and `reset` for the body. These are the ways a
// real connection is slow or breaks, so pages, errors and echoes all go out through `send` and any
// of them can be paced.
import { MAX_SIZE, MAX_WAIT_MS, flag, intParam } from './knobs.mjs';

/** The timing knobs of a request; throws BadRequest for a malformed one. */
export function read(q) {
  return {
    delay: intParam(q, 'delay', 0, MAX_WAIT_MS),
    pace: {
      stall: intParam(q, 'stall', 0, MAX_WAIT_MS),
      drip: intParam(q, 'drip', 1, MAX_WAIT_MS),
      rate: intParam(q, 'rate', 1, MAX_SIZE),
      silence: flag(q, 'silence'),
      reset: flag(q, 'reset'),
      halt: intParam(q, 'halt', 0, MAX_SIZE),
    },
    drop: flag(q, 'drop'),
    hang: flag(q, 'hang'),
  };
}

/** Waits out `delay`, then plays `drop` or `hang`; true when the request gets no answer. */
export async function handle(req, _url, _res, ctx) {
  const { delay, drop, hang } = ctx.knobs;
  if (delay) await ctx.sleep(delay);
  if (drop) {
    req.socket.destroy();
    return true;
  }
  return hang; // the request was read; no answer ever comes
}

/**
 * A site's pacing: `sleep`, whose pauses `cancel` ends when the site closes (so a long stall
 * never holds a test run open), and `send`.
 */
export function createPacing() {
  const timers = new Set();
  const sleep = (ms) =>
    new Promise((done) => {
      const t = setTimeout(() => {
        timers.delete(t);
        done();
      }, ms);
      timers.add(t);
    });

  /**
   * Answers with `body`, paced as `pace` asks: `stall` (the first part, a pause, the rest),
   * `silence` (the headers, then nothing), `drip` (one byte every `drip` ms), `rate` (`rate`
   * bytes a second, ten pieces a second) or `reset` (half the body, then a TCP reset). With
   * `halt`, a dripped or paced body stops after that many bytes and nothing more comes.
   */
  async function send(req, res, status, headers, body, pace = {}, reason) {
    const bytes = Buffer.isBuffer(body) ? body : Buffer.from(body, 'utf8');
    const all = { ...headers, 'Content-Length': String(bytes.length) };
    if (reason === undefined) res.writeHead(status, all);
    else res.writeHead(status, reason, all);
    if (bytes.length === 0 || req.method === 'HEAD') {
      res.end(bytes);
      return;
    }
    if (pace.silence) {
      res.flushHeaders();
      return; // nothing more, until the client gives up
    }
    if (pace.reset) {
      res.write(bytes.subarray(0, Math.floor(bytes.length / 2)), () => {
        // The reset goes out on the TCP socket beneath TLS; TLS itself has no such call.
        setImmediate(() => {
          const tcp = req.socket._parent ?? req.socket;
          if (typeof tcp.resetAndDestroy === 'function') tcp.resetAndDestroy();
          else req.socket.destroy();
        });
      });
      return;
    }
    if (pace.drip !== undefined || pace.rate !== undefined) {
      const piece = pace.drip !== undefined ? 1 : Math.max(1, Math.floor(pace.rate / 10));
      const every = pace.drip !== undefined ? pace.drip : 100;
      res.flushHeaders();
      const until = Math.min(bytes.length, pace.halt ?? bytes.length);
      let sent = 0;
      while (sent < until && !res.destroyed) {
        await sleep(every);
        if (res.destroyed) return;
        const next = Math.min(until, sent + piece);
        res.write(bytes.subarray(sent, next));
        sent = next;
      }
      if (!res.destroyed && until === bytes.length) res.end();
      return;
    }
    if (pace.stall === undefined) {
      res.end(bytes);
      return;
    }
    const cut = Math.min(1024, Math.floor(bytes.length / 2));
    res.write(bytes.subarray(0, cut));
    await sleep(pace.stall);
    if (!res.destroyed) res.end(bytes.subarray(cut));
  }

  return {
    sleep,
    send,
    cancel() {
      for (const t of timers) clearTimeout(t);
      timers.clear();
    },
  };
}
