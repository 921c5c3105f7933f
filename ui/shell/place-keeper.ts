import type { ReadingPosition } from '../views/reader/reading-position';
import { placeOf, type ReadingAt } from './place';
import type { ShellServices } from './services';
import type { ShellStore } from './store';

/** How long the place settles before it is handed to the host: a burst of changes sends once. */
const settleMs = 150;

/** Keeps the host told of the user's place (see place.ts). */
export interface PlaceKeeper {
  /** The reader says where it is in the issue open now. */
  readingAt(position: ReadingPosition): void;
  /** From now on, every change of place reaches the host shortly after it happens. Returns stop. */
  follow(): () => void;
}

export function createPlaceKeeper(store: ShellStore, services: ShellServices): PlaceKeeper {
  let reading: ReadingAt | null = null;
  let following = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  // What the host holds, and whether a call is under way: one at a time, the newest place after it.
  let kept = '';
  let sending = false;
  let sendAgain = false;

  const send = async () => {
    if (sending) {
      sendAgain = true;
      return;
    }
    const place = JSON.stringify(placeOf(store.get(), reading));
    if (place === kept) return;
    sending = true;
    try {
      await services.keepPlace(place);
      kept = place;
    } catch {
      // The next change sends the place again.
    } finally {
      sending = false;
      if (sendAgain) {
        sendAgain = false;
        void send();
      }
    }
  };

  const schedule = () => {
    if (!following || timer !== undefined) return;
    timer = setTimeout(() => {
      timer = undefined;
      void send();
    }, settleMs);
  };

  return {
    readingAt(position) {
      const detail = store.get().detail;
      if (detail?.kind !== 'reader') return;
      reading = { slug: detail.slug, position };
      schedule();
    },
    follow() {
      following = true;
      const unsubscribe = store.subscribe(schedule);
      schedule();
      return () => {
        following = false;
        unsubscribe();
        if (timer !== undefined) clearTimeout(timer);
        timer = undefined;
      };
    },
  };
}
