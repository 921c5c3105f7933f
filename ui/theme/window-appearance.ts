import { isInsideHost } from '../host/bridge';
import type { Rgba } from '../host/window';
import type { ThemeId } from '../library/types';

/** The native window's background per theme: the theme's page background, opaque. */
export function windowBackground(theme: ThemeId): Rgba {
  switch (theme) {
    case 'pureBlack':
      return [0, 0, 0, 255];
    case 'pureWhite':
      return [255, 255, 255, 255];
    default:
      return [17, 17, 19, 255];
  }
}

/**
 * Makes the native window's title bar and background match the theme. Outside the host it does
 * nothing. Never fails: each step is tried on its own, so a refused step leaves only that part
 * of the window as it was.
 */
export async function applyWindowAppearance(theme: ThemeId): Promise<void> {
  if (!isInsideHost()) return;
  let win: typeof import('../host/window');
  let view: typeof import('../host/webview');
  try {
    [win, view] = await Promise.all([import('../host/window'), import('../host/webview')]);
  } catch {
    return;
  }
  const color = windowBackground(theme);
  const steps = [
    () => win.setTitleBarStyle('overlay'),
    () => win.setBackgroundColor(color),
    () => view.setBackgroundColor(color),
    () => win.setTheme(theme === 'pureWhite' ? 'light' : 'dark'),
  ];
  for (const step of steps) {
    try {
      await step();
    } catch {
      // A refused step must not stop the next one.
    }
  }
}
