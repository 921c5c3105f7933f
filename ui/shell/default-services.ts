import {
  loadContinueList,
  loadFavourites,
  loadPreferences,
  saveFavourites,
  savePreferences,
  upsertContinueEntry,
} from '../library/index';
import {
  loadCoverImage,
  loadLatestCatalogue,
  loadPageContent,
  resolveParentSeries,
  searchCatalogue,
} from '../site/index';
import { keepPlace, takePlace } from '../host/view-place';
import { applyWindowAppearance } from '../theme/window-appearance';
import type { ShellServices } from './services';
import { startWindowDrag } from './window-drag';

/** The real site client, stores and window operations. */
export const defaultServices: ShellServices = {
  loadLatestCatalogue,
  searchCatalogue,
  loadPageContent,
  loadCoverImage,
  resolveParentSeries,
  loadFavourites,
  saveFavourites,
  loadContinueList,
  upsertContinueEntry,
  loadPreferences,
  savePreferences,
  applyWindowAppearance,
  startWindowDrag,
  keepPlace,
  takePlace,
};
