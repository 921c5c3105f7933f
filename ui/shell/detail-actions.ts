import type { ContinueEntry } from '../library/types';
import type { ShellServices } from './services';
import type { SeriesContext } from './state';
import type { ShellStore } from './store';

// Placeholder signatures until the detail actions land.
export interface OpenTargetOptions {
  fromSeries?: SeriesContext;
}
export async function openTarget(
  _store: ShellStore,
  _services: ShellServices,
  _slug: string,
  _title: string,
  _options?: OpenTargetOptions,
): Promise<void> {}
export function closeDetail(store: ShellStore): void {
  store.set({ detail: null });
}
export function backFromReader(store: ShellStore): void {
  store.set({ detail: null });
}
export async function openContinueEntry(
  _store: ShellStore,
  _services: ShellServices,
  _entry: ContinueEntry,
): Promise<void> {}
