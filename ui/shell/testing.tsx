// Test helpers for the shell and the pages and views it composes: controllable promises, fake
// services, a settling helper and a page drawn from a real store.
import { render } from '@testing-library/preact';
import type { JSX } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { vi } from 'vitest';
import type { ShellServices } from './services';
import type { ShellState } from './state';
import type { ShellStore } from './store';

export { deferred, type Deferred } from '../testing/deferred';

/** Lets every pending promise callback, timer of zero and dynamic import run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) {
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
}

/**
 * Makes animation frames come on the next task, so settle() also covers work that waits for a
 * frame (the start-up loads, long lists drawn a slice per frame). Undo with vi.unstubAllGlobals.
 */
export function framesOnNextTask(): void {
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) =>
    setTimeout(() => callback(performance.now()), 0),
  );
  vi.stubGlobal('cancelAnimationFrame', (id: ReturnType<typeof setTimeout>) => clearTimeout(id));
}

/**
 * Services for a test, each a spy; `overrides` replace what the test drives. The site's loads
 * either refuse every call the test did not plan for (`strict`, so an unexpected call shows), or
 * answer at once with nothing (`quiet`, for tests of the whole shell, whose start-up loads run).
 */
export function fakeServices(
  overrides: Partial<ShellServices> = {},
  mode: 'strict' | 'quiet' = 'strict',
): ShellServices {
  const site = <T,>(name: string, nothing: () => Promise<T>) =>
    vi.fn(mode === 'quiet' ? nothing : () => Promise.reject(new Error(`${name} not expected in this test`)));
  return {
    loadLatestCatalogue: site('loadLatestCatalogue', () => Promise.resolve([])),
    searchCatalogue: site('searchCatalogue', () => Promise.resolve([])),
    loadPageContent: site('loadPageContent', () => Promise.reject(new Error('no page in this test'))),
    loadCoverImage: site('loadCoverImage', () => Promise.resolve('')),
    resolveParentSeries: site('resolveParentSeries', () => Promise.resolve(null)),
    loadFavourites: vi.fn(() => []),
    saveFavourites: vi.fn(),
    loadContinueList: vi.fn(() => Promise.resolve([])),
    upsertContinueEntry: vi.fn(() => Promise.resolve()),
    loadPreferences: vi.fn(() => Promise.resolve({ accentIndex: 0, theme: 'default' as const })),
    savePreferences: vi.fn(() => Promise.resolve()),
    applyWindowAppearance: vi.fn(() => Promise.resolve()),
    startWindowDrag: vi.fn(() => Promise.resolve()),
    keepPlace: vi.fn(() => Promise.resolve()),
    takePlace: vi.fn(() => Promise.resolve(null)),
    ...overrides,
  };
}

/** Draws `view` from a real shell store, again on every change, as the shell does. */
export function renderFromStore(store: ShellStore, view: (state: ShellState) => JSX.Element) {
  function Harness() {
    const [state, setState] = useState(store.get());
    useEffect(() => {
      setState(store.get());
      return store.subscribe(setState);
    }, []);
    return view(state);
  }
  return render(<Harness />);
}
