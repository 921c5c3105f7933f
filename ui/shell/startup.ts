import type { AppPreferences, ThemeId } from '../library/types';
import { startCatalogueLoad } from './catalogue-load';
import type { ShellServices } from './services';
import type { ShellStore } from './store';

/**
 * Runs the shell's start-up after its first frame: the user's lists and preferences load
 * together (each result dropped once the shell is gone) and Home's catalogue load starts.
 * From the moment the preferences have loaded, the pair is saved and the window appearance
 * follows the theme. Returns the function that stops those follow-up rules.
 */
export function startShell(store: ShellStore, services: ShellServices): () => void {
  const stopFollowing = followPreferences(store, services);

  try {
    const favourites = services.loadFavourites();
    if (store.alive()) store.set({ favouritesList: favourites });
  } catch {
    // The favourites store falls back to an empty list on its own; a throw means the same.
  }

  services.loadContinueList().then(
    (continueList) => {
      if (store.alive()) store.set({ continueList });
    },
    () => {},
  );

  services.loadPreferences().then(
    (prefs) => {
      // One change, so the write-back and the window appearance see the loaded pair only.
      if (store.alive()) store.set({ accentIndex: prefs.accentIndex, theme: prefs.theme, preferencesLoaded: true });
    },
    () => {
      if (store.alive()) store.set({ preferencesLoaded: true });
    },
  );

  if (store.get().activeTab === 'home') void startCatalogueLoad(store, services).catch(() => {});

  return stopFollowing;
}

function followPreferences(store: ShellStore, services: ShellServices): () => void {
  let seen = store.get();
  // Appearance calls run one after another, so quick theme changes leave the window in the
  // latest theme rather than in whichever call happened to finish last.
  let appearance: Promise<void> = Promise.resolve();
  const applyAppearance = (theme: ThemeId) => {
    appearance = appearance.then(() => services.applyWindowAppearance(theme)).catch(() => {});
  };
  const save = (prefs: AppPreferences) => {
    try {
      services.savePreferences(prefs).catch(() => {});
    } catch {
      // Saving is best effort; the next change saves the whole pair again.
    }
  };

  return store.subscribe((state) => {
    const before = seen;
    seen = state;
    if (!state.preferencesLoaded) return;
    const justLoaded = !before.preferencesLoaded;
    if (justLoaded || state.accentIndex !== before.accentIndex || state.theme !== before.theme) {
      save({ accentIndex: state.accentIndex, theme: state.theme });
    }
    if (justLoaded || state.theme !== before.theme) applyAppearance(state.theme);
  });
}
