import { invoke } from './bridge';
import { colourArgument, type Rgba } from './window';

// Operations on the host's web view. Loaded on first use, like the window operations.

/** The colour the web view paints before and behind the page. */
export async function setBackgroundColor(color: Rgba): Promise<void> {
  await invoke('webview_set_background_color', { color: colourArgument(color) });
}
