import type { CatalogueRow, SearchHit, SeriesDetail } from '../site/types';
import type { ContinueEntry, FavouriteEntry, ThemeId } from '../library/types';
import type { GenreFilterId } from '../pages/favourites/filter-favourites';
import type { SearchFilterId } from '../pages/search/filter-search-results';
import type { TabId } from '../pages/tabs';
import type { ReadingPosition } from '../views/reader/reading-position';
import type { SeriesContext } from '../views/series/series-props';

/** The open detail view; replaced whole on every change, never edited in place. */
export type DetailView =
  | { kind: 'series'; slug: string; title: string; data: SeriesDetail }
  | {
      kind: 'reader';
      slug: string;
      title: string;
      images: string[];
      error?: string;
      seriesContext?: SeriesContext;
      /** Where the issue opens: set when the page was loaded again and the reader comes back. */
      startAt?: ReadingPosition;
    };

export interface ShellState {
  activeTab: TabId;
  detail: DetailView | null;
  busy: boolean;
  accentIndex: number;
  theme: ThemeId;
  preferencesLoaded: boolean;
  favouritesList: FavouriteEntry[];
  continueList: ContinueEntry[];
  catalogueRows: CatalogueRow[];
  catalogueLoading: boolean;
  catalogueError: string | null;
  searchQuery: string;
  searchResults: SearchHit[];
  searchBusy: boolean;
  searchError: string | null;
  searchFilter: SearchFilterId;
  searchGeneration: number;
  favouritesFilter: string;
  genreFilter: GenreFilterId;
  showReadProgress: boolean;
  autoMarkRead: boolean;
  /** The page was loaded again after its web process ended, and the user's place restored. */
  pageReloaded: boolean;
}

export function initialShellState(accentIndex: number, theme: ThemeId): ShellState {
  return {
    activeTab: 'home',
    detail: null,
    busy: false,
    accentIndex,
    theme,
    preferencesLoaded: false,
    favouritesList: [],
    continueList: [],
    catalogueRows: [],
    // Home is the start tab and its catalogue load starts with the shell: the first frame already
    // says it is loading, not that nothing was found.
    catalogueLoading: true,
    catalogueError: null,
    searchQuery: '',
    searchResults: [],
    searchBusy: false,
    searchError: null,
    searchFilter: 'all',
    searchGeneration: 0,
    favouritesFilter: '',
    genreFilter: 'all',
    showReadProgress: true,
    autoMarkRead: true,
    pageReloaded: false,
  };
}

/** The message text of a failure: the error's message, or the value written as text. */
export function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}
