// Renders a page from a real shell store, redrawing on every change as the shell does.
import { render } from '@testing-library/preact';
import type { JSX } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import type { ShellState } from '../shell/state';
import type { ShellStore } from '../shell/store';

export function renderFromStore(store: ShellStore, view: (state: ShellState) => JSX.Element) {
  function Harness() {
    const [state, setState] = useState(store.get());
    useEffect(() => {
      setState(store.get());
      return store.subscribe(setState);
    }, []);
    return view(state);
  }
  return render(<Harness />);
}
