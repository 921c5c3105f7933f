/**
 * Runs `task` with the next animation frame (after about a frame's time where there are no
 * frames, as in tests). Returns a function that cancels it.
 */
export function nextFrame(task: () => void): () => void {
  if (typeof requestAnimationFrame !== 'function') {
    const timer = setTimeout(task, 16);
    return () => clearTimeout(timer);
  }
  const frame = requestAnimationFrame(task);
  return () => cancelAnimationFrame(frame);
}
