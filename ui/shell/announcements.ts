import { catalogueLoadingText, noCatalogueRowsText } from '../pages/home/home-page';
import { filterFavourites } from '../pages/favourites/filter-favourites';
import { noFavouritesText } from '../pages/favourites/favourites-page';
import { resultsCountText } from '../pages/search/search-page';
import { filterSearchResults } from '../pages/search/filter-search-results';
import { noPageImagesText } from './main-area';
import type { ShellState } from './state';

export const loadingText = 'Loading…';
export const searchingText = 'Searching…';
export const pageReloadedText = 'The page stopped unexpectedly and was loaded again; you are back where you were.';

const searchCount = (state: ShellState) =>
  resultsCountText(filterSearchResults(state.searchResults, state.searchFilter).length, state.searchQuery);

const favouritesShown = (state: ShellState) =>
  filterFavourites(state.favouritesList, state.favouritesFilter, state.genreFilter).length;

/**
 * What assistive technology is told when the state goes from `before` to `after`: the change a
 * sighted user sees without moving focus (a load starting, a count, an error, an empty result),
 * or null when there is nothing to say. Views that take focus when they open are read from their
 * heading instead; typing, which changes the count line on every key, is not announced.
 */
export function announcement(before: ShellState, after: ShellState): string | null {
  if (after.pageReloaded && !before.pageReloaded) return pageReloadedText;
  if (after.busy && !before.busy) return loadingText;
  const detail = after.detail;
  if (detail !== before.detail && detail?.kind === 'reader') {
    if (detail.error !== undefined) return detail.error;
    if (detail.images.length === 0) return noPageImagesText;
  }
  if (detail !== null) return null;

  switch (after.activeTab) {
    case 'home':
      if (after.catalogueLoading && !before.catalogueLoading) return catalogueLoadingText;
      if (before.catalogueLoading && !after.catalogueLoading) {
        if (after.catalogueError !== null) return after.catalogueError;
        if (after.catalogueRows.length === 0) return noCatalogueRowsText;
      }
      return null;
    case 'search':
      if (after.searchBusy && !before.searchBusy) return searchingText;
      if (after.searchError !== null && after.searchError !== before.searchError) return after.searchError;
      if (before.searchBusy && !after.searchBusy) return searchCount(after);
      if (after.searchFilter !== before.searchFilter) return searchCount(after);
      return null;
    case 'favourites':
      if (favouritesShown(after) === 0 && favouritesShown(before) > 0) return noFavouritesText;
      return null;
    case 'settings':
      return null;
  }
}
