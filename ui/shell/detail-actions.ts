import type { ContinueEntry } from '../library/types';
import { isSeriesSlug } from '../site/url';
import { countersPerStore, startCall } from './newest-call';
import type { ShellServices } from './services';
import type { ReadingPosition } from '../views/reader/reading-position';
import type { SeriesContext } from '../views/series/series-props';
import { failureText, type DetailView } from './state';
import type { ShellStore } from './store';

export interface OpenTargetOptions {
  fromSeries?: SeriesContext;
  /** Where an issue opens; the top when absent. */
  startAt?: ReadingPosition;
}

// Loads are neither queued nor cancelled, so two can be in flight at once. Only the newest may set
// the view and lift the busy overlay; a load that ends after a newer one has started is dropped.
// Choosing a tab and opening a continue entry count as newer too: a load that fails or stalls
// for its whole limit must not open its view, or hold the overlay, over what the user has gone to
// since.
const opens = countersPerStore();

/**
 * Starts a call that supersedes every load still running: none of them opens anything, and the
 * overlay goes. Answers whether this call is still the newest.
 */
export function supersedeOpens(store: ShellStore): () => boolean {
  const newest = startCall(opens(store));
  if (store.get().busy) store.set({ busy: false });
  return newest;
}

/** Opens a slug in the series view or the reader; ends once the view is set (or dropped). */
export async function openTarget(
  store: ShellStore,
  services: ShellServices,
  slug: string,
  title: string,
  options?: OpenTargetOptions,
): Promise<void> {
  const newest = startCall(opens(store));
  store.set({ busy: true, detail: null });
  const fromSeries = options?.fromSeries;
  let detail: DetailView;
  try {
    const content = await services.loadPageContent(slug);
    // Where the opening's time goes, for the reading benchmark's trace: fetched and parsed here.
    globalThis.performance?.mark?.('inkvoyage:page-content');
    if (content.type === 'series') {
      detail = { kind: 'series', slug, title, data: content.data };
    } else {
      detail = { kind: 'reader', slug, title, images: content.data.images };
      if (fromSeries) detail.seriesContext = fromSeries;
      if (options?.startAt) detail.startAt = options.startAt;
    }
  } catch (failure) {
    detail = { kind: 'reader', slug, title, images: [], error: failureText(failure) };
    if (fromSeries) detail.seriesContext = fromSeries;
  }
  if (!newest()) return;
  store.set({ detail, busy: false });
}

export function closeDetail(store: ShellStore): void {
  store.set({ detail: null });
}

/** Back from the reader (or its empty and error states): to the series it came from, else out. */
export function backFromReader(store: ShellStore): void {
  const detail = store.get().detail;
  if (detail?.kind === 'reader' && detail.seriesContext) {
    const { slug, title, data } = detail.seriesContext;
    store.set({ detail: { kind: 'series', slug, title, data } });
    return;
  }
  store.set({ detail: null });
}

/**
 * Opens a continue-reading entry. An entry keyed by an issue was recorded when its series could
 * not be found, so the series is looked up again first (without the busy overlay); the lookup
 * supersedes a load still running, and is itself dropped once a newer open or tab has been chosen.
 */
export async function openContinueEntry(
  store: ShellStore,
  services: ShellServices,
  entry: ContinueEntry,
): Promise<void> {
  if (isSeriesSlug(entry.slug)) {
    await openTarget(store, services, entry.slug, entry.title);
    return;
  }
  const newest = supersedeOpens(store);
  let series;
  try {
    series = await services.resolveParentSeries(entry.slug);
  } catch {
    return;
  }
  // The user has opened something else or chosen a tab while the lookup ran.
  if (!newest()) return;
  if (series && isSeriesSlug(series.slug)) {
    await openTarget(store, services, series.slug, series.title);
  } else {
    await openTarget(store, services, entry.slug, entry.title);
  }
}
