// Knobs a test sets at run time for requests it does not write itself: the app builds its own
// URLs, so a journey that wants the app's fetch of a page to stall cannot put `stall` in it.

/** A site's set faults: [{match, knobs, times}], the first match wins. */
export function createTestFaults() {
  const faults = [];
  return {
    /**
     * Applies `knobs` (a query string such as "silence=1") to the requests whose path is `match`
     * (or whose path and query `match` tests true), `times` times or until cleared.
     */
    add(match, knobs, times) {
      faults.push({ match, knobs, times });
    },
    clear() {
      faults.length = 0;
    },
    /** Sets the knobs of the first fault matching `target` (path and query as sent) into `q`. */
    apply(target, q) {
      const index = faults.findIndex(({ match }) =>
        typeof match === 'string' ? new URL(target, 'https://127.0.0.1').pathname === match : match.test(target),
      );
      if (index < 0) return;
      const fault = faults[index];
      for (const [name, value] of new URLSearchParams(fault.knobs)) q.set(name, value);
      if (fault.times !== undefined && --fault.times === 0) faults.splice(index, 1);
    },
  };
}
