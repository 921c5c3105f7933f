import type { CatalogueRow, SearchHit, SeriesDetail } from '../site/types';
import type { ContinueEntry, FavouriteEntry, ThemeId } from '../library/types';
import type { GenreFilterId, SearchFilterId, SeriesContext, TabId } from './state';

// What the shell hands each page and view: the fields it draws and the actions it may call.

export interface HomePageProps {
  continueList: ContinueEntry[];
  catalogueRows: CatalogueRow[];
  catalogueLoading: boolean;
  catalogueError: string | null;
  openTarget(slug: string, title: string): void;
  openContinueEntry(entry: ContinueEntry): void;
  selectTab(tab: TabId): void;
}

export interface SearchPageProps {
  searchQuery: string;
  searchResults: SearchHit[];
  searchBusy: boolean;
  searchError: string | null;
  searchFilter: SearchFilterId;
  setSearchQuery(query: string): void;
  setSearchFilter(filter: SearchFilterId): void;
  runSearch(): void;
  openTarget(slug: string, title: string): void;
}

export interface FavouritesPageProps {
  favouritesList: FavouriteEntry[];
  favouritesFilter: string;
  genreFilter: GenreFilterId;
  setFavouritesFilter(text: string): void;
  setGenreFilter(filter: GenreFilterId): void;
  openTarget(slug: string, title: string): void;
}

export interface SettingsPageProps {
  theme: ThemeId;
  accentIndex: number;
  showReadProgress: boolean;
  autoMarkRead: boolean;
  setTheme(theme: ThemeId): void;
  setAccentIndex(index: number): void;
  setShowReadProgress(on: boolean): void;
  setAutoMarkRead(on: boolean): void;
}

export interface SeriesViewProps {
  slug: string;
  navTitle: string;
  data: SeriesDetail;
  favs: FavouriteEntry[];
  onBack(): void;
  onOpenIssue(link: string, title: string, context: SeriesContext): void;
  onToggleSave(entry: FavouriteEntry): void;
}

export interface ReaderViewProps {
  title: string;
  images: string[];
  slug: string;
  onBack(): void;
  onRecordRead?: () => void;
}
