// Tells a live transfer from a dead one by its progress, with the rule the host's HTTP client
// applies too (host/src/http/stall_watch.cpp): a transfer has stalled once `seconds` whole seconds
// in a row, counted from its start, have each brought fewer than `minBytesPerSecond` bytes of body.
// The wait for the response's headers brings none, so it counts like a silent body. A slow but real
// connection keeps moving and is never ended, however long the whole page takes; no answer, headers
// followed by silence, and a drip each end `seconds` after their last second at pace.

export interface StallLimit {
  /** Bytes of body a second below which that second counts as slow. */
  minBytesPerSecond: number;
  /** Slow seconds in a row that end a transfer. */
  seconds: number;
}

export interface StallWatch {
  /** Counts bytes that have just arrived. */
  arrived(bytes: number): void;
  /** Stops watching; `onStall` is never called after this. */
  stop(): void;
}

/**
 * Starts watching a transfer that begins now. At the end of each whole second from the start the
 * watch closes that second; once `limit.seconds` closed seconds in a row were slow, `onStall` is
 * called once and the watch stops.
 */
export function watchForStall(limit: StallLimit, onStall: () => void): StallWatch {
  if (!Number.isInteger(limit.seconds) || limit.seconds < 1) {
    throw new Error(`stall limit must be a whole number of seconds, got ${limit.seconds}`);
  }
  const start = performance.now();
  let second = 0; // the second being counted, from the start
  let bytes = 0; // what it has brought so far
  let slow = 0; // closed seconds in a row below the threshold
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const closeSeconds = (now: number) => {
    const current = Math.floor((now - start) / 1000);
    if (current <= second) return;
    slow = bytes < limit.minBytesPerSecond ? slow + 1 : 0;
    if (limit.minBytesPerSecond > 0) slow += current - second - 1; // the seconds between brought nothing
    second = current;
    bytes = 0;
  };
  const check = () => {
    closeSeconds(performance.now());
    if (slow >= limit.seconds) {
      watch.stop();
      onStall();
      return;
    }
    timer = setTimeout(check, Math.max(0, start + (second + 1) * 1000 - performance.now()));
  };
  const watch: StallWatch = {
    arrived(count) {
      if (stopped) return;
      closeSeconds(performance.now());
      bytes += count;
    },
    stop() {
      stopped = true;
      clearTimeout(timer);
    },
  };
  timer = setTimeout(check, 1000);
  return watch;
}
