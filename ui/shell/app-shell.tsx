import { useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { showShellLook } from '../theme/shell-look';
import { createShellActions } from './actions';
import { afterNextPaint } from './after-paint';
import { createFocusKeeper, keepingFocus } from './focus-keeper';
import { LiveRegion } from './live-region';
import { MainArea } from './main-area';
import { createPlaceKeeper } from './place-keeper';
import type { ShellServices } from './services';
import { Sidebar } from './sidebar';
import type { ShellState } from './state';
import { startShell } from './startup';
import type { ShellStore } from './store';
import { isMacOverlay, TitleStrip } from './title-strip';

function useShellState(store: ShellStore): ShellState {
  const [state, setState] = useState(store.get());
  useLayoutEffect(() => {
    setState(store.get());
    return store.subscribe(setState);
  }, [store]);
  return state;
}

export interface AppShellProps {
  store: ShellStore;
  services: ShellServices;
  /** The shell takes over its first frame, already on screen from the document's markup. */
  drawn?: boolean;
}

/**
 * The single top-level component. It owns the store for the whole run: start-up begins after
 * its first frame, and taking it down marks the store dead so late start-up results are dropped.
 */
export function AppShell({ store, services, drawn = false }: AppShellProps) {
  const state = useShellState(store);
  const shell = useRef<HTMLDivElement>(null);
  const main = useRef<HTMLElement>(null);
  const keeper = useMemo(() => createFocusKeeper(() => main.current), []);
  const place = useMemo(() => createPlaceKeeper(store, services), [store, services]);
  const actions = useMemo(
    () => keepingFocus(createShellActions(store, services, place), store, keeper),
    [store, services, keeper, place],
  );
  // Markup made at build time has no navigator, and no host either.
  const macOverlay = useMemo(() => typeof navigator !== 'undefined' && isMacOverlay(navigator.userAgent), []);

  useLayoutEffect(() => {
    if (shell.current) showShellLook(shell.current, state.theme, state.accentIndex);
  }, [state.theme, state.accentIndex]);

  // Focus moves only when the main area changes under the user, never at start.
  const started = useRef(false);
  useLayoutEffect(() => {
    if (started.current) keeper.shown(store.get().busy);
    started.current = true;
  }, [state.detail, state.activeTab, keeper, store]);

  useLayoutEffect(() => {
    // The start-up loads begin once the first frame is on screen, not while it is being drawn: at
    // once when the shell takes over a frame already there.
    let stop: (() => void) | undefined;
    const start = () => {
      stop = startShell(store, services, place);
    };
    let cancel = () => {};
    if (drawn) start();
    else cancel = afterNextPaint(start);
    return () => {
      cancel();
      stop?.();
      store.dispose();
    };
  }, [store, services, place, drawn]);

  return (
    <div ref={shell} class={macOverlay ? 'app-shell mac-overlay-titlebar' : 'app-shell'}>
      {macOverlay && <TitleStrip startWindowDrag={actions.startWindowDrag} />}
      <div class="app-columns">
        <Sidebar activeTab={state.activeTab} selectTab={actions.selectTab} />
        <main
          class="shell-main"
          ref={main}
          aria-busy={state.busy ? 'true' : undefined}
          onScrollCapture={(event) => keeper.scrolled(event.target)}
        >
          <MainArea state={state} actions={actions} />
          {state.busy && (
            <div class="app-busy-overlay">
              <span class="muted">Loading…</span>
            </div>
          )}
        </main>
      </div>
      <LiveRegion state={state} />
    </div>
  );
}
