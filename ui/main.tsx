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
  // The built document already shows the shell's first state (first-frame.tsx), and this script
  // starts only once that frame is on screen; the development server's document shows nothing.
  if (root.firstElementChild) hydrate(<AppShell store={store} services={defaultServices} drawn />, root);
  else render(<AppShell store={store} services={defaultServices} />, root);
  root.removeAttribute('aria-busy');
}
