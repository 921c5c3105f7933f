// The height each page block reserves. A page that has shown its image keeps that image's
// proportions after giving the image back, so the column never moves when a page unloads or
// loads again. A page not seen yet reserves the proportions of the first page that arrived
// (scans of one issue share a size), and the stylesheet's comic-page 2 : 3 before any arrived.

export interface PageSize {
  readonly width: number;
  readonly height: number;
}

/** Natural sizes of the pages that have arrived, by index, in order of arrival. */
export type PageSizes = ReadonlyMap<number, PageSize>;

/** Records a page's natural size; the same map when it adds nothing. */
export function withPageSize(sizes: PageSizes, page: number, size: PageSize): PageSizes {
  if (size.width <= 0 || size.height <= 0 || sizes.has(page)) return sizes;
  return new Map(sizes).set(page, size);
}

/**
 * The `aspect-ratio` a page's frame takes: its own proportions once known (fixed, so the frame
 * stays when the image goes), else the first arrived page's as a placeholder until its own
 * arrive, else none (the stylesheet's).
 */
export function pageAspectRatio(sizes: PageSizes, page: number): string | undefined {
  const own = sizes.get(page);
  if (own) return `${own.width} / ${own.height}`;
  const first = sizes.values().next();
  return first.done ? undefined : `${first.value.width} / ${first.value.height}`;
}
