import type { ShellActions } from './actions';
import { captureFocusSpot, focusViewStart, restoreFocusSpot, type FocusSpot } from './focus-return';
import type { ShellStore } from './store';

type Level = 'page' | 'series';

/**
 * Places focus as views come and go: a view that opens starts from its heading (the reader from
 * its pages, which it focuses itself); a view that closes hands focus back to the control that
 * opened it, with the list scrolled as it was. One spot is kept per level a view can open from.
 */
export interface FocusKeeper {
  /** A view is about to open over the tab page or the series view. */
  opening(from: Level): void;
  /** The open view is closing back to the tab page or the series view. */
  closing(to: Level): void;
  /** A tab was chosen: nothing opened before is returned to. */
  forget(): void;
  /** The main area now shows another view or page; called once it has been drawn. */
  shown(busy: boolean): void;
}

export function createFocusKeeper(main: () => HTMLElement | null): FocusKeeper {
  let spots: Partial<Record<Level, FocusSpot>> = {};
  // The spot to return to once the closing view has gone; null when a return found nothing kept.
  let returning: FocusSpot | null | undefined;
  return {
    opening(from) {
      const area = main();
      if (!area) return;
      const spot = captureFocusSpot(area);
      spots = from === 'series' ? { page: spots.page, series: spot } : { page: spot };
    },
    closing(to) {
      returning = spots[to] ?? null;
      spots = to === 'series' ? { page: spots.page } : {};
    },
    forget() {
      spots = {};
      returning = undefined;
    },
    shown(busy) {
      const area = main();
      if (!area) return;
      const spot = returning;
      returning = undefined;
      if (spot && restoreFocusSpot(area, spot)) return;
      // While a view loads the page under the overlay is only a stand-in: focus waits for the view.
      if (busy && spot === undefined) return;
      focusViewStart(area);
    },
  };
}

/** The shell's actions with the keeper told of every view that opens or closes, and of tab changes. */
export function keepingFocus(actions: ShellActions, store: ShellStore, keeper: FocusKeeper): ShellActions {
  const level = (): Level => (store.get().detail?.kind === 'series' ? 'series' : 'page');
  return {
    ...actions,
    selectTab(tab) {
      keeper.forget();
      actions.selectTab(tab);
    },
    openTarget(slug, title, options) {
      keeper.opening(level());
      actions.openTarget(slug, title, options);
    },
    openContinueEntry(entry) {
      keeper.opening(level());
      actions.openContinueEntry(entry);
    },
    closeDetail() {
      actions.closeDetail();
      keeper.closing('page');
    },
    backFromReader() {
      // Back lands on the series the issue was opened from, when there is one, else on the page.
      actions.backFromReader();
      keeper.closing(level());
    },
  };
}
