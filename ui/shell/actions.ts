import type { ContinueEntry, FavouriteEntry, ThemeId } from '../library/types';
import { toggleFavourite } from '../library/index';
import { startCatalogueLoad } from './catalogue-load';
import {
  backFromReader,
  closeDetail,
  openContinueEntry,
  openTarget,
  supersedeOpens,
  type OpenTargetOptions,
} from './detail-actions';
import type { PlaceKeeper } from './place-keeper';
import { recordRead } from './record-read';
import { runSearch } from './search-actions';
import type { ShellServices } from './services';
import type { GenreFilterId } from '../pages/favourites/filter-favourites';
import type { SearchFilterId } from '../pages/search/filter-search-results';
import type { TabId } from '../pages/tabs';
import type { ReadingPosition } from '../views/reader/reading-position';
import type { ShellStore } from './store';

/**
 * Makes `tab` the active tab and closes any detail view, dropping a view still loading so that it
 * never opens over the tab; Home loads the catalogue when it becomes active.
 */
export function selectTab(store: ShellStore, services: ShellServices, tab: TabId): void {
  const becameHome = tab === 'home' && store.get().activeTab !== 'home';
  store.set({ activeTab: tab });
  closeDetail(store);
  supersedeOpens(store);
  if (becameHome) void startCatalogueLoad(store, services).catch(() => {});
}

/** Replaces the favourites and stores them. */
function setFavourites(store: ShellStore, services: ShellServices, list: FavouriteEntry[]): void {
  store.set({ favouritesList: list });
  services.saveFavourites(list);
}

/** The shell's actions bound to one store, as the pages and views receive them. */
export interface ShellActions {
  selectTab(tab: TabId): void;
  toggleSave(entry: FavouriteEntry): void;
  /** Ends once the view is shown, or the open is dropped or found nothing to show. */
  openTarget(slug: string, title: string, options?: OpenTargetOptions): Promise<void>;
  closeDetail(): void;
  backFromReader(): void;
  openContinueEntry(entry: ContinueEntry): Promise<void>;
  runSearch(): void;
  recordRead(): void;
  /** Where the reader is in the issue open now. */
  noteReadingPosition(position: ReadingPosition): void;
  startWindowDrag(button: number): void;
  setSearchQuery(query: string): void;
  setSearchFilter(filter: SearchFilterId): void;
  setFavouritesFilter(text: string): void;
  setGenreFilter(filter: GenreFilterId): void;
  setAccentIndex(index: number): void;
  setTheme(theme: ThemeId): void;
  setShowReadProgress(on: boolean): void;
  setAutoMarkRead(on: boolean): void;
}

// Actions run in the background; a failure they did not handle themselves must not surface as an
// unhandled rejection.
function background(work: Promise<unknown>): Promise<void> {
  return work.then(
    () => {},
    () => {},
  );
}

export function createShellActions(store: ShellStore, services: ShellServices, place: PlaceKeeper): ShellActions {
  return {
    selectTab: (tab) => selectTab(store, services, tab),
    // Toggles against the list as it is at the press, not as it was at the last drawing.
    toggleSave: (entry) => setFavourites(store, services, toggleFavourite(store.get().favouritesList, entry)),
    openTarget: (slug, title, options) => background(openTarget(store, services, slug, title, options)),
    closeDetail: () => closeDetail(store),
    backFromReader: () => backFromReader(store),
    openContinueEntry: (entry) => background(openContinueEntry(store, services, entry)),
    runSearch: () => void background(runSearch(store, services)),
    recordRead: () => void background(recordRead(store, services)),
    noteReadingPosition: (position) => place.readingAt(position),
    startWindowDrag: (button) => void background(services.startWindowDrag(button)),
    setSearchQuery: (searchQuery) => store.set({ searchQuery }),
    setSearchFilter: (searchFilter) => store.set({ searchFilter }),
    setFavouritesFilter: (favouritesFilter) => store.set({ favouritesFilter }),
    setGenreFilter: (genreFilter) => store.set({ genreFilter }),
    setAccentIndex: (accentIndex) => store.set({ accentIndex }),
    setTheme: (theme) => store.set({ theme }),
    setShowReadProgress: (showReadProgress) => store.set({ showReadProgress }),
    setAutoMarkRead: (autoMarkRead) => store.set({ autoMarkRead }),
  };
}
