import type { ShellState } from './state';

export type StatePatch = Partial<ShellState> | ((state: ShellState) => Partial<ShellState>);

/**
 * The shell's state container. Actions read the state as it is at the moment they run (`get`)
 * and apply results against the state as it then is (`set` with an updater).
 */
export interface ShellStore {
  get(): ShellState;
  set(patch: StatePatch): void;
  subscribe(listener: (state: ShellState) => void): () => void;
  /** False once the shell has been taken down; start-up loads drop their results then. */
  alive(): boolean;
  dispose(): void;
}

export function createShellStore(initial: ShellState): ShellStore {
  let state = initial;
  let live = true;
  const listeners = new Set<(state: ShellState) => void>();
  return {
    get: () => state,
    set(patch) {
      const changes = typeof patch === 'function' ? patch(state) : patch;
      state = { ...state, ...changes };
      for (const listener of listeners) listener(state);
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    alive: () => live,
    dispose() {
      live = false;
      listeners.clear();
    },
  };
}
