// Which pages of a long issue hold their image. A page loads when it comes near the visible part
// of the column and gives its image back once it is far away again; between the two distances
// it stays as it is, so a page at the edge does not load and drop over and over while the reader
// scrolls to and fro.

/** Pages (by index) that hold their image, and those that have been within the keeping distance. */
export interface PageWindow {
  readonly loaded: ReadonlySet<number>;
  readonly kept: ReadonlySet<number>;
}

/** `eager` pages of `count` load at once, from `first` on (the page the reader opens at). */
export function openingWindow(eager: number, count: number, first = 0): PageWindow {
  const loaded = new Set<number>();
  const start = Math.max(0, Math.min(first, count - eager));
  for (let i = start; i < Math.min(start + eager, count); i++) loaded.add(i);
  return { loaded, kept: new Set() };
}

/** Pages that came near the visible part load (again). */
export function pagesNear(window: PageWindow, pages: readonly number[]): PageWindow {
  const fresh = pages.filter((page) => !window.loaded.has(page));
  if (fresh.length === 0) return window;
  return { loaded: new Set([...window.loaded, ...fresh]), kept: window.kept };
}

/**
 * Pages reported inside or outside the keeping distance. A page gives its image back only when
 * it leaves that distance after having been inside it: a first page the window opened with, if
 * it starts out beyond the distance (a short scroll area), keeps its image until the reader has
 * been there. Pages in `holding` (say, images that failed: asking again would be a retry) are
 * never dropped.
 */
export function pagesKept(
  window: PageWindow,
  reports: readonly { page: number; inside: boolean }[],
  holding: ReadonlySet<number> = new Set(),
): PageWindow {
  let kept: Set<number> | undefined;
  let loaded: Set<number> | undefined;
  for (const { page, inside } of reports) {
    if (inside) {
      if (!window.kept.has(page) && !kept?.has(page)) (kept ??= new Set(window.kept)).add(page);
    } else if ((kept ?? window.kept).has(page)) {
      (kept ??= new Set(window.kept)).delete(page);
      if (window.loaded.has(page) && !holding.has(page)) (loaded ??= new Set(window.loaded)).delete(page);
    }
  }
  if (!kept && !loaded) return window;
  return { loaded: loaded ?? window.loaded, kept: kept ?? window.kept };
}
