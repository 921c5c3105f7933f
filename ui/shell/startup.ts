import type { AppPreferences, ThemeId } from '../library/types';
import { startCatalogueLoad } from './catalogue-load';
import { readPlace } from './place';
import type { PlaceKeeper } from './place-keeper';
import { restorePlace } from './restore-place';
import type { ShellServices } from './services';
import type { ShellStore } from './store';

/**
 * Runs the shell's start-up after its first frame: the user's lists and preferences load
 * together (each result dropped once the shell is gone) and Home's catalogue load starts.
 * From the moment the preferences have loaded, the pair is saved and the window appearance
 * follows the theme. When the page was loaded again after its web process ended, the user is
 * brought back to the place `place` kept, and told so; from then on (at once on a normal start)
 * `place` keeps the host told where the user is. Returns the function that stops those rules.
 */
export function startShell(store: ShellStore, services: ShellServices, place: PlaceKeeper): () => void {
  const stopFollowing = followPreferences(store, services);
  let stopKeeping = () => {};
  const keepFollowing = () => {
    if (store.alive()) stopKeeping = place.follow();
  };
  services.takePlace().then(
    async (kept) => {
      if (kept === null || !store.alive()) return keepFollowing();
      const restored = readPlace(kept);
      if (restored) await restorePlace(store, services, restored).catch(() => {});
      if (store.alive()) store.set({ pageReloaded: true });
      keepFollowing();
    },
    keepFollowing,
  );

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

  return () => {
    stopFollowing();
    stopKeeping();
  };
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
