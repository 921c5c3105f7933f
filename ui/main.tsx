import { render } from 'preact';
import './theme/theme.css';
import { readLocalAccentIndex, readLocalThemeId } from './library/index';
import { AppShell } from './shell/app-shell';
import { defaultServices } from './shell/default-services';
import { initialShellState } from './shell/state';
import { createShellStore } from './shell/store';

// Theme and accent come from local storage synchronously, so the first frame is already drawn in
// the look the user chose last time.
const store = createShellStore(initialShellState(readLocalAccentIndex(), readLocalThemeId()));

const root = document.getElementById('root');
if (root) render(<AppShell store={store} services={defaultServices} />, root);
