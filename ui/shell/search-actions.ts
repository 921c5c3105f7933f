import type { SearchHit } from '../site/types';
import { startCall } from './newest-call';
import type { ShellServices } from './services';
import { failureText } from './state';
import type { ShellStore } from './store';

/**
 * Searches the catalogue for the current query. The hit list is shown as soon as it arrives; then
 * each hit's cover is looked up on its own page, one at a time in list order, and filled into its
 * card. `searchGeneration` numbers the searches: once a newer one has started, this one stops and
 * never touches the search state again. Leaving the tab does not stop it.
 */
export async function runSearch(store: ShellStore, services: ShellServices): Promise<void> {
  const query = store.get().searchQuery.trim();
  if (query === '') return;

  const latest = startCall({
    get: () => store.get().searchGeneration,
    set: (searchGeneration) => store.set({ searchGeneration }),
  });
  store.set({
    searchBusy: true,
    searchError: null,
    searchResults: [],
  });

  try {
    let hits: SearchHit[];
    try {
      hits = await services.searchCatalogue(query);
    } catch (failure) {
      if (latest()) store.set({ searchError: failureText(failure) });
      return;
    }
    if (!latest()) return;
    store.set({ searchResults: hits, searchBusy: false });

    for (const hit of hits) {
      if (!latest()) return;
      let url: string;
      try {
        url = await services.loadCoverImage(hit.link);
      } catch {
        continue; // a missing cover only leaves that card on its fallback
      }
      if (url === '' || !latest()) continue;
      store.set((state) => ({
        searchResults: state.searchResults.map((shown) =>
          shown.link === hit.link ? { ...shown, img: url } : shown,
        ),
      }));
    }
  } finally {
    if (latest()) store.set({ searchBusy: false });
  }
}
