// Work that must wait until a frame is on screen, without waiting for ever where no frame comes.

/** How long to wait for a frame before running anyway (a page never shown draws none). */
export const framelessWaitMs = 2000;

/**
 * Runs `task` once the next frame has been drawn: the frame callback runs before drawing, so the
 * task is posted from there and runs after it. A hidden page, or one without frames, runs the task
 * without waiting. Returns a function that cancels the task if it has not run yet.
 */
export function afterNextPaint(task: () => void): () => void {
  let done = false;
  const timers: ReturnType<typeof setTimeout>[] = [];
  const run = () => {
    if (done) return;
    done = true;
    task();
  };
  const hidden = typeof document !== 'undefined' && document.visibilityState === 'hidden';
  if (typeof requestAnimationFrame !== 'function' || hidden) {
    timers.push(setTimeout(run));
    return () => {
      done = true;
      timers.forEach(clearTimeout);
    };
  }
  const frame = requestAnimationFrame(() => timers.push(setTimeout(run)));
  timers.push(setTimeout(run, framelessWaitMs));
  return () => {
    done = true;
    cancelAnimationFrame(frame);
    timers.forEach(clearTimeout);
  };
}
