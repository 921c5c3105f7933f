// The one inline script of index.html, run while the document is parsed: it draws the shell's
// markup, made when the interface was built in the default look, in the look stored last time,
// and starts the interface's script once the first frame is on screen, so that nothing but the
// document, its style sheet and its font stands between the window and that frame. The build
// bundles this file into the document and admits it by its hash in the content policy.
import { readLocalAccentIndex, readLocalThemeId } from './library/preferences';
import { afterFirstPaint } from './shell/after-paint';
import { showShellLook } from './theme/shell-look';

declare const __INTERFACE_SCRIPT__: string;

// Mutation callbacks run before the next frame, so the markup is never drawn in another look.
const watch = new MutationObserver(() => {
  const shell = document.querySelector<HTMLElement>('.app-shell');
  if (!shell) return;
  watch.disconnect();
  showShellLook(shell, readLocalThemeId(), readLocalAccentIndex());
});
watch.observe(document, { childList: true, subtree: true });

// Fetched once all the first frame shows has loaded, so that it is at hand when that frame is
// painted, which takes a while longer.
addEventListener(
  'load',
  () => {
    const link = document.createElement('link');
    link.setAttribute('rel', 'preload');
    link.setAttribute('as', 'script');
    link.setAttribute('crossorigin', '');
    link.setAttribute('href', __INTERFACE_SCRIPT__);
    document.head.append(link);
  },
  { once: true },
);

afterFirstPaint(() => {
  const script = document.createElement('script');
  script.type = 'module';
  script.src = __INTERFACE_SCRIPT__;
  document.head.append(script);
});
