/**
 * Asks the host to start moving the window, for a press with the primary button only. The window
 * operations are loaded on first use; any failure (no host, refused, not loadable) is ignored.
 */
export async function startWindowDrag(button: number): Promise<void> {
  if (button !== 0) return;
  try {
    const win = await import('../host/window');
    await win.startDragging();
  } catch {
    // Not being able to move the window is not worth telling the user about.
  }
}
