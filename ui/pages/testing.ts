// Test helpers for the pages and their shell actions: controllable promises and fake services.
import { vi } from 'vitest';
import type { ShellServices } from '../shell/services';

export { deferred, type Deferred } from '../testing/deferred';

/** Lets every pending promise callback run. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 10; i++) await Promise.resolve();
  await new Promise((resolve) => setTimeout(resolve, 0));
}

const unexpected = (name: string) => () => Promise.reject(new Error(`${name} not expected in this test`));

/** Services that refuse everything not overridden, so a test sees any call it did not plan for. */
export function fakeServices(overrides: Partial<ShellServices> = {}): ShellServices {
  const base: ShellServices = {
    loadLatestCatalogue: vi.fn(unexpected('loadLatestCatalogue')),
    searchCatalogue: vi.fn(unexpected('searchCatalogue')),
    loadPageContent: vi.fn(unexpected('loadPageContent')),
    loadCoverImage: vi.fn(unexpected('loadCoverImage')),
    resolveParentSeries: vi.fn(unexpected('resolveParentSeries')),
    loadFavourites: vi.fn(() => []),
    saveFavourites: vi.fn(),
    loadContinueList: vi.fn(() => Promise.resolve([])),
    upsertContinueEntry: vi.fn(() => Promise.resolve()),
    loadPreferences: vi.fn(() => Promise.resolve({ accentIndex: 0, theme: 'default' as const })),
    savePreferences: vi.fn(() => Promise.resolve()),
    applyWindowAppearance: vi.fn(() => Promise.resolve()),
    startWindowDrag: vi.fn(() => Promise.resolve()),
  };
  return { ...base, ...overrides };
}
