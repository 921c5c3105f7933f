// The library state: appearance preferences, favourites and the continue-reading list.
export type {
  AccentColour,
  AppPreferences,
  ContinueEntry,
  ContinueUpsert,
  FavouriteEntry,
  ThemeId,
} from './types';
export { accentHex, accentPalette, themeAttributeValue, themeChoices } from './palette';
export {
  clampAccentIndex,
  loadPreferences,
  parsePreferencesDocument,
  readLocalAccentIndex,
  readLocalThemeId,
  savePreferences,
  validThemeId,
} from './preferences';
export { loadFavourites, normaliseFavourite, saveFavourites, toggleFavourite } from './favourites';
export { createContinueStore, parseContinueDocument, readLocalContinueList, type ContinueStore } from './continue-list';
