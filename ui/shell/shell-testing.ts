// Test helpers for the shell: controllable promises, quiet fake services and a fake host bridge.
import { vi } from 'vitest';
import type { ShellServices } from './services';

export { deferred, type Deferred } from '../testing/deferred';

/** Lets every pending promise callback and dynamic import run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i++) {
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
}

/** Services whose loads answer at once with nothing, each a spy; override what a test drives. */
export function quietServices(overrides: Partial<ShellServices> = {}): ShellServices {
  return {
    loadLatestCatalogue: vi.fn(() => Promise.resolve([])),
    searchCatalogue: vi.fn(() => Promise.resolve([])),
    loadPageContent: vi.fn(() => Promise.reject(new Error('no page in this test'))),
    loadCoverImage: vi.fn(() => Promise.resolve('')),
    resolveParentSeries: vi.fn(() => Promise.resolve(null)),
    loadFavourites: vi.fn(() => []),
    saveFavourites: vi.fn(),
    loadContinueList: vi.fn(() => Promise.resolve([])),
    upsertContinueEntry: vi.fn(() => Promise.resolve()),
    loadPreferences: vi.fn(() => Promise.resolve({ accentIndex: 0, theme: 'default' as const })),
    savePreferences: vi.fn(() => Promise.resolve()),
    applyWindowAppearance: vi.fn(() => Promise.resolve()),
    startWindowDrag: vi.fn(() => Promise.resolve()),
    ...overrides,
  };
}

export interface FakeHost {
  calls: { cmd: string; args: Record<string, unknown> | undefined }[];
  remove(): void;
}

/** Installs window.__INKVOYAGE__; `answer` decides each command's reply (resolve by default). */
export function installFakeHost(
  answer: (cmd: string, args: Record<string, unknown> | undefined) => Promise<unknown> = () =>
    Promise.resolve(null),
): FakeHost {
  const calls: FakeHost['calls'] = [];
  window.__INKVOYAGE__ = {
    invoke(cmd, args) {
      calls.push({ cmd, args });
      return answer(cmd, args);
    },
  };
  return {
    calls,
    remove() {
      delete window.__INKVOYAGE__;
    },
  };
}
