import { selectTab } from './actions';
import { openTarget } from './detail-actions';
import type { Place } from './place';
import { runSearch } from './search-actions';
import type { ShellServices } from './services';
import type { ShellStore } from './store';
import type { SeriesContext } from '../views/series/series-props';

/**
 * Brings the user back to `place` after the page was loaded again: the tab (with the search they
 * ran), then the open view, the reader at the page they were on. A view that cannot be loaded
 * now shows its error as any open would. Ends once the view is shown, or dropped for the user's
 * own choice made meanwhile.
 */
export async function restorePlace(store: ShellStore, services: ShellServices, place: Place): Promise<void> {
  if (place.query !== '') store.set({ searchQuery: place.query });
  if (place.tab !== store.get().activeTab) selectTab(store, services, place.tab);
  if (place.tab === 'search' && place.searched && place.query.trim() !== '') void runSearch(store, services);

  const view = place.view;
  if (view?.kind === 'series') {
    await openTarget(store, services, view.slug, view.title);
  } else if (view?.kind === 'reader') {
    // "← Back" returns to the series the issue was opened from, so it is loaded again as well.
    let fromSeries: SeriesContext | undefined;
    if (view.series) {
      try {
        const content = await services.loadPageContent(view.series.slug);
        if (content.type === 'series') fromSeries = { ...view.series, data: content.data };
      } catch {
        // Back then leads out of the reader, as from an issue opened on its own.
      }
    }
    await openTarget(store, services, view.slug, view.title, { fromSeries, startAt: view.position });
  }
}
