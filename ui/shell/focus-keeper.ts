import { nextFrame } from '../views/next-frame';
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
  /**
   * A view is about to open over the tab page or the series view. Answers the function to call
   * once that open has ended, whether it showed a view or not (a lookup that found nothing).
   */
  opening(from: Level): () => void;
  /** The open view is closing back to the tab page or the series view. */
  closing(to: Level): void;
  /** A tab was chosen: nothing opened before is returned to. */
  forget(): void;
  /** The main area now shows another view or page; called once it has been drawn. */
  shown(busy: boolean): void;
  /** Something in the main area scrolled (a scroll event seen on its way down). */
  scrolled(target: EventTarget | null): void;
}

/** How long a return waits for its control to be drawn: long lists draw their rows a slice per frame. */
const returnFrames = 120;

/** What the user does to take over: scroll, type or press. A return waiting to be drawn gives way. */
const userInput = ['wheel', 'keydown', 'pointerdown', 'touchstart'] as const;

export function createFocusKeeper(main: () => HTMLElement | null): FocusKeeper {
  let spots: Partial<Record<Level, FocusSpot>> = {};
  // The spot to return to once the closing view has gone; null when a return found nothing kept.
  let returning: FocusSpot | null | undefined;
  // A return still waiting for its control to be drawn; anything shown next ends the wait, and so
  // does the user's own scrolling, typing or pressing: the spot is applied again on every try.
  let stopWaiting = () => {};
  // A view is being opened and has not been shown yet: a second open in that time keeps the
  // first one's spot, taken while the user's page was still as they left it.
  let opening = false;
  // Opens started so far; only the newest one's end clears `opening`.
  let openings = 0;
  // Every area that has scrolled and is still in the page; a spot reads the positions of these.
  const scrolled = new Set<Element>();

  // Tries again each frame until the control is drawn; falls back to the view's heading.
  const awaitControl = (spot: FocusSpot) => {
    const page = main()?.ownerDocument;
    let framesLeft = returnFrames;
    let cancelFrame = () => {};
    let stopped = false;
    const stop = () => {
      stopped = true;
      cancelFrame();
      for (const type of userInput) page?.removeEventListener(type, stop, true);
      if (stopWaiting === stop) stopWaiting = () => {};
    };
    const attempt = () => {
      cancelFrame = nextFrame(() => {
        if (stopped) return;
        const area = main();
        // Someone moved focus in the meantime: theirs stands.
        const focused = area?.ownerDocument.activeElement;
        if (!area || (focused && focused !== area.ownerDocument.body)) {
          stop();
          return;
        }
        if (restoreFocusSpot(area, spot)) {
          stop();
        } else if (framesLeft-- > 0) {
          attempt();
        } else {
          stop();
          focusViewStart(area);
        }
      });
    };
    for (const type of userInput) page?.addEventListener(type, stop, { capture: true, passive: true });
    stopWaiting = stop;
    attempt();
  };

  return {
    opening(from) {
      const mine = ++openings;
      const ended = () => {
        if (mine === openings) opening = false;
      };
      const area = main();
      if (!area || opening) return ended;
      opening = true;
      for (const element of scrolled) if (!element.isConnected) scrolled.delete(element);
      const spot = captureFocusSpot(area, scrolled);
      spots = from === 'series' ? { page: spots.page, series: spot } : { page: spot };
      return ended;
    },
    closing(to) {
      returning = spots[to] ?? null;
      spots = to === 'series' ? { page: spots.page } : {};
    },
    forget() {
      stopWaiting();
      opening = false;
      spots = {};
      returning = undefined;
    },
    shown(busy) {
      stopWaiting();
      if (!busy) opening = false;
      const area = main();
      if (!area) return;
      const spot = returning;
      returning = undefined;
      if (spot && restoreFocusSpot(area, spot)) return;
      if (spot && spot.key !== null) {
        awaitControl(spot);
        return;
      }
      // While a view loads the page under the overlay is only a stand-in: focus waits for the view.
      if (busy && spot === undefined) return;
      focusViewStart(area);
    },
    scrolled(target) {
      if (target instanceof Element) scrolled.add(target);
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
      const ended = keeper.opening(level());
      return actions.openTarget(slug, title, options).finally(ended);
    },
    openContinueEntry(entry) {
      const ended = keeper.opening(level());
      return actions.openContinueEntry(entry).finally(ended);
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
