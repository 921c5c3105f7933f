import { hydrate, render } from 'preact';
import './theme/theme.css';
import { readLocalAccentIndex, readLocalThemeId } from './library/index';
import { AppShell } from './shell/app-shell';
import { defaultServices } from './shell/default-services';
import { initialShellState } from './shell/state';
import { createShellStore } from './shell/store';

// Theme and accent come from local storage synchronously, as the document's inline script read
// them to draw the first frame, so taking the shell over changes nothing on screen.
const store = createShellStore(initialShellState(readLocalAccentIndex(), readLocalThemeId()));

const root = document.getElementById('root');
if (root) {
  const shell = <AppShell store={store} services={defaultServices} />;
  // The built document already shows the shell's first state (first-frame.tsx); the development
  // server's does not.
  if (root.firstElementChild) hydrate(shell, root);
  else render(shell, root);
  root.removeAttribute('aria-busy');
}
