import { countersPerStore, startCall } from './newest-call';
import type { ShellServices } from './services';
import { failureText } from './state';
import type { ShellStore } from './store';

// Each store counts how often its Home tab has been activated, so a load can tell whether a
// newer activation has started since.
const activations = countersPerStore();

/**
 * The Home tab's catalogue load. The shell calls it each time the active tab becomes Home. Earlier
 * rows stay visible while it runs; its outcome is dropped whole when the active tab has changed in
 * the meantime, so only the load of the current activation ever shows.
 */
export async function startCatalogueLoad(store: ShellStore, services: ShellServices): Promise<void> {
  const newestActivation = startCall(activations(store));
  const tab = store.get().activeTab;
  let tabChanged = false;
  const unsubscribe = store.subscribe((state) => {
    if (state.activeTab !== tab) tabChanged = true;
  });
  const current = () => !tabChanged && newestActivation();

  store.set({ catalogueLoading: true, catalogueError: null });
  try {
    const rows = await services.loadLatestCatalogue();
    if (current()) store.set({ catalogueRows: rows, catalogueLoading: false });
  } catch (failure) {
    if (current()) {
      store.set({ catalogueRows: [], catalogueError: failureText(failure), catalogueLoading: false });
    }
  } finally {
    unsubscribe();
  }
}
