// The shell's first state as markup, made when the interface is built and put into index.html:
// the window shows it before any script has run, and main.tsx then takes it over. It is drawn in
// the default look; the document's inline script (first-look.ts) gives it the stored one.
import { renderToString } from 'preact-render-to-string';
import { AppShell } from './shell/app-shell';
import { defaultServices } from './shell/default-services';
import { initialShellState } from './shell/state';
import { createShellStore } from './shell/store';

export function firstFrameMarkup(): string {
  const store = createShellStore(initialShellState(0, 'default'));
  return renderToString(<AppShell store={store} services={defaultServices} />);
}
