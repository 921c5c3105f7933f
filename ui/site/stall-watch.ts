// Tells a live transfer from a dead one by its progress, the rule the host's HTTP client applies
// too: a transfer has stalled once fewer than a kilobyte a second arrived over the last
// `stallSeconds` seconds. A slow but real connection keeps moving and is never ended, however long
// the whole page takes; no answer, headers followed by silence, and a drip far below any real
// connection each end `stallSeconds` after their last real progress.

/** The slowest pace that still counts as moving, in bytes a second. */
export const minBytesPerSecond = 1024;

export interface StallWatch {
  /** Counts bytes that have just arrived. */
  arrived(bytes: number): void;
  /** Stops watching; `onStall` is never called after this. */
  stop(): void;
}

/**
 * Starts watching a transfer that begins now: until the first bytes arrive (the wait for the
 * response's headers included) nothing counts as progress. Once a second, the bytes of the last
 * `stallSeconds` whole seconds are summed; when they fall short of `minBytesPerSecond` a second,
 * `onStall` is called once and the watch stops.
 */
export function watchForStall(stallSeconds: number, onStall: () => void): StallWatch {
  if (!Number.isInteger(stallSeconds) || stallSeconds < 1) {
    throw new Error(`stall limit must be a whole number of seconds, got ${stallSeconds}`);
  }
  // One count per second of the window, the oldest overwritten each second.
  const seconds = new Array<number>(stallSeconds).fill(0);
  let current = 0;
  let elapsed = 0;
  let stopped = false;
  const timer = setInterval(() => {
    elapsed++;
    const moved = seconds.reduce((sum, bytes) => sum + bytes, 0);
    if (elapsed >= stallSeconds && moved < minBytesPerSecond * stallSeconds) {
      watch.stop();
      onStall();
      return;
    }
    current = (current + 1) % stallSeconds;
    seconds[current] = 0;
  }, 1000);
  const watch: StallWatch = {
    arrived(bytes) {
      if (!stopped) seconds[current]! += bytes;
    },
    stop() {
      stopped = true;
      clearInterval(timer);
    },
  };
  return watch;
}
