// A page is shown from a canvas painted once at the size it takes on screen, not from its image:
// the engine would otherwise scale the full-size scan down again at every scroll step.

/** The width of `frame` in device pixels: the width a page's canvas is painted at. */
export function deviceWidth(frame: Element): number {
  return Math.round(frame.getBoundingClientRect().width * (globalThis.devicePixelRatio || 1));
}

/**
 * Paints `img` (arrived and decoded) into `canvas` at the device width of `frame`, in the image's
 * proportions (the frame takes them too). False when there is nothing to paint into (no layout
 * yet, or no 2D context): the image then shows itself.
 */
export function paintPage(canvas: HTMLCanvasElement, img: HTMLImageElement, frame: Element): boolean {
  if (img.naturalWidth <= 0 || img.naturalHeight <= 0) return false;
  const width = deviceWidth(frame);
  const height = Math.round((width * img.naturalHeight) / img.naturalWidth);
  if (width <= 0 || height <= 0) return false;
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { alpha: false });
  if (!context) return false;
  // The interpolation the engine uses for a scaled image, so the page looks as it did.
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = 'medium';
  context.drawImage(img, 0, 0, width, height);
  return true;
}

/** Gives a canvas's pixels back: a canvas of no size holds none. */
export function releaseCanvas(canvas: HTMLCanvasElement) {
  canvas.width = 0;
  canvas.height = 0;
}
