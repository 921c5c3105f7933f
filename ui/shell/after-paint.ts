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

/**
 * Runs `task` once the engine reports the document's first contentful paint, so that the frame it
 * drew is on screen: a frame callback alone is not enough, since an engine may paint in a task of
 * its own after the callbacks and the timers they set. Where the engine reports no paints, or the
 * page is hidden, it goes by afterNextPaint; it waits no longer than framelessWaitMs either way.
 */
export function afterFirstPaint(task: () => void): void {
  const reported = typeof PerformanceObserver === 'undefined' ? [] : (PerformanceObserver.supportedEntryTypes ?? []);
  if (!reported.includes('paint') || (typeof document !== 'undefined' && document.visibilityState === 'hidden')) {
    afterNextPaint(task);
    return;
  }
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    observer.disconnect();
    clearTimeout(timer);
    task();
  };
  const observer = new PerformanceObserver((list) => {
    if (list.getEntriesByName('first-contentful-paint').length > 0) run();
  });
  observer.observe({ type: 'paint', buffered: true });
  const timer = setTimeout(run, framelessWaitMs);
}
