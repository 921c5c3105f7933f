import { invoke, isInsideHost } from './bridge';

// The user's place, kept by the host so that it outlives the web process. In a browser there is
// no such process of the app's own to outlive: nothing is kept and nothing comes back.

export async function keepPlace(place: string): Promise<void> {
  if (!isInsideHost()) return;
  await invoke('webview_keep_place', { place });
}

/** The place kept before the page was loaded again after its web process ended; null otherwise. */
export async function takePlace(): Promise<string | null> {
  if (!isInsideHost()) return null;
  const kept = await invoke('webview_take_place');
  return typeof kept === 'string' ? kept : null;
}
