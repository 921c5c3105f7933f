import { createContinueStore, loadFavourites, loadPreferences, saveFavourites, savePreferences } from '../library/index';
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

// The app's one continue-reading store: its writes run in order, whoever asks.
const continueList = createContinueStore();

/** The real site client, stores and window operations. */
export const defaultServices: ShellServices = {
  loadLatestCatalogue,
  searchCatalogue,
  loadPageContent,
  loadCoverImage,
  resolveParentSeries,
  loadFavourites,
  saveFavourites,
  loadContinueList: () => continueList.load(),
  upsertContinueEntry: (input) => continueList.upsert(input),
  loadPreferences,
  savePreferences,
  applyWindowAppearance,
  startWindowDrag,
  keepPlace,
  takePlace,
};
