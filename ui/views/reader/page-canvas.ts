// A page is shown from a canvas painted once at the size it takes on screen, not from its image:
// the engine would otherwise scale the full-size scan down again at every scroll step.

/**
 * The tallest canvas a page is painted into, in device pixels. A long strip is painted into
 * several canvases one under the other: the engine's drawing surfaces have a size limit
 * (32 767 pixels a side where it paints in software) past which a canvas shows wrong pixels
 * without an error, and smaller pieces keep each allocation modest.
 */
export const maxPieceHeight = 8192;

/** The widest a page is painted: far beyond any screen, well within what the engine holds. */
export const maxPaintWidth = 8192;

/** The width of `frame` in device pixels: the width a page's canvas is painted at. */
export function deviceWidth(frame: Element): number {
  return Math.round(frame.getBoundingClientRect().width * (globalThis.devicePixelRatio || 1));
}

/** How a page of `natural` size is painted into a frame `device` pixels wide. */
export interface PaintPlan {
  width: number;
  /** The height of each piece, top to bottom. */
  pieces: number[];
}

/**
 * The canvas size for a scan: the frame's device width, but never wider than the scan itself (a
 * narrow scan stretched further shows nothing more, and costs the square of it), and cut into
 * pieces no taller than `maxPieceHeight`. Null when there is nothing to paint.
 */
export function paintPlan(naturalWidth: number, naturalHeight: number, device: number): PaintPlan | null {
  if (naturalWidth <= 0 || naturalHeight <= 0 || device <= 0) return null;
  const width = Math.min(device, naturalWidth, maxPaintWidth);
  const height = Math.max(1, Math.round((width * naturalHeight) / naturalWidth));
  const pieces: number[] = [];
  for (let top = 0; top < height; top += maxPieceHeight) pieces.push(Math.min(maxPieceHeight, height - top));
  return { width, pieces };
}

const pieceClass = 'reader-page-piece';

/** The canvases after the first one that a tall page was painted into. */
function extraPieces(first: HTMLCanvasElement): HTMLCanvasElement[] {
  const found: HTMLCanvasElement[] = [];
  for (let next = first.nextElementSibling; next instanceof HTMLCanvasElement; next = next.nextElementSibling) {
    if (next.classList.contains(pieceClass)) found.push(next);
  }
  return found;
}

/**
 * Paints `img` (arrived and decoded) into `canvas` at the size `paintPlan` gives for `frame`, in
 * the image's proportions (the frame takes them too); a page taller than a piece continues in
 * canvases added after `canvas`, hidden from assistive technology (the first one names the
 * page). False when there is nothing to paint into (no layout yet, or no 2D context): the image
 * then shows itself.
 */
export function paintPage(canvas: HTMLCanvasElement, img: HTMLImageElement, frame: Element): boolean {
  const plan = paintPlan(img.naturalWidth, img.naturalHeight, deviceWidth(frame));
  if (!plan) return false;
  const height = plan.pieces.reduce((sum, piece) => sum + piece, 0);
  const spare = extraPieces(canvas);
  const targets = [canvas];
  for (let i = 1; i < plan.pieces.length; i++) {
    let piece = spare[i - 1];
    if (!piece) {
      piece = canvas.ownerDocument.createElement('canvas');
      piece.className = pieceClass;
      piece.setAttribute('aria-hidden', 'true');
      (targets[targets.length - 1] as HTMLCanvasElement).after(piece);
    }
    targets.push(piece);
  }
  for (const unused of spare.slice(plan.pieces.length - 1)) unused.remove();

  let top = 0;
  for (const [i, target] of targets.entries()) {
    const pieceHeight = plan.pieces[i]!;
    target.width = plan.width;
    target.height = pieceHeight;
    const context = target.getContext('2d', { alpha: false });
    if (!context) {
      releaseCanvas(canvas);
      return false;
    }
    // The interpolation the engine uses for a scaled image, so the page looks as it did.
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'medium';
    const sourceTop = (top * img.naturalHeight) / height;
    const sourceHeight = (pieceHeight * img.naturalHeight) / height;
    context.drawImage(img, 0, sourceTop, img.naturalWidth, sourceHeight, 0, 0, plan.width, pieceHeight);
    top += pieceHeight;
  }
  return true;
}

/** Gives a page's pixels back: a canvas of no size holds none, and the extra pieces go. */
export function releaseCanvas(canvas: HTMLCanvasElement) {
  canvas.width = 0;
  canvas.height = 0;
  for (const piece of extraPieces(canvas)) {
    piece.width = 0;
    piece.height = 0;
    piece.remove();
  }
}
