import { invoke } from './bridge';

// Operations on the host's main window. Loaded on first use, so a browser build never needs them.

/** Red, green, blue and alpha, each 0 to 255. */
export type Rgba = readonly [number, number, number, number];

export type TitleBarStyle = 'overlay';
export type WindowTheme = 'light' | 'dark';

/** The colour as the host expects it; refuses anything that is not four whole numbers 0–255. */
export function colourArgument(color: Rgba): number[] {
  if (color.length !== 4 || !color.every((c) => Number.isInteger(c) && c >= 0 && c <= 255)) {
    throw new Error(`not an RGBA colour: ${JSON.stringify(color)}`);
  }
  return [...color];
}

/** Starts moving the window with the pointer, as a press on a title bar does. */
export async function startDragging(): Promise<void> {
  await invoke('window_start_dragging');
}

export async function setTitleBarStyle(style: TitleBarStyle): Promise<void> {
  await invoke('window_set_title_bar_style', { style });
}

export async function setBackgroundColor(color: Rgba): Promise<void> {
  await invoke('window_set_background_color', { color: colourArgument(color) });
}

export async function setTheme(theme: WindowTheme): Promise<void> {
  await invoke('window_set_theme', { theme });
}
