// How long the library waits for the host to answer a document call. Reading or replacing a
// document of a few hundred bytes takes the host milliseconds, a second or two on a busy disk; a
// call still unanswered after 10 s is one the host is not going to answer soon, and whatever waits
// behind it (every later record of the continue-reading list) would wait for the rest of the run.

export const documentCallLimitMs = 10_000;

/** What `answerWithinLimit` gives when the host has not answered in time. */
export const unanswered = Symbol('unanswered');

/**
 * The call's answer, or `unanswered` once `documentCallLimitMs` has passed without one. Rejects
 * as the call does when it fails in time. The call itself goes on: the host may still carry it out.
 */
export function answerWithinLimit<T>(call: Promise<T>): Promise<T | typeof unanswered> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<typeof unanswered>((resolve) => {
    timer = setTimeout(() => resolve(unanswered), documentCallLimitMs);
  });
  return Promise.race([call, limit]).finally(() => clearTimeout(timer));
}
