import type { CatalogueRow, PageContent, SearchHit, SeriesRef } from '../site/types';
import type {
  AppPreferences,
  ContinueEntry,
  ContinueUpsert,
  FavouriteEntry,
  ThemeId,
} from '../library/types';

/**
 * Everything the shell's actions call outside themselves. The app wires the real site client,
 * stores and host operations; tests pass fakes.
 */
export interface ShellServices {
  loadLatestCatalogue(): Promise<CatalogueRow[]>;
  searchCatalogue(query: string): Promise<SearchHit[]>;
  loadPageContent(slug: string): Promise<PageContent>;
  loadCoverImage(slug: string): Promise<string>;
  resolveParentSeries(slug: string): Promise<SeriesRef | null>;
  loadFavourites(): FavouriteEntry[];
  saveFavourites(list: FavouriteEntry[]): void;
  loadContinueList(): Promise<ContinueEntry[]>;
  upsertContinueEntry(input: ContinueUpsert): Promise<void>;
  loadPreferences(): Promise<AppPreferences>;
  savePreferences(prefs: AppPreferences): Promise<void>;
  applyWindowAppearance(theme: ThemeId): Promise<void>;
  startWindowDrag(button: number): Promise<void>;
  /** Hands the host the user's place as text, kept outside the web process. */
  keepPlace(place: string): Promise<void>;
  /** The place kept before the page was loaded again after its web process ended; null otherwise. */
  takePlace(): Promise<string | null>;
}
