import type { ShellStore } from './store';

/** Where the calls of one kind are counted. */
export interface CallCounter {
  get(): number;
  set(count: number): void;
}

/**
 * Starts a call: counts it and answers whether it is still the newest of its kind, so a result
 * that arrives after a newer call has started can be dropped.
 */
export function startCall(counter: CallCounter): () => boolean {
  const mine = counter.get() + 1;
  counter.set(mine);
  return () => counter.get() === mine;
}

/** Counters kept beside each store, for calls whose count the state does not hold. */
export function countersPerStore(): (store: ShellStore) => CallCounter {
  const counts = new WeakMap<ShellStore, number>();
  return (store) => ({
    get: () => counts.get(store) ?? 0,
    set: (count) => counts.set(store, count),
  });
}
