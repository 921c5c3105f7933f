import { memo } from 'preact/compat';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { RefObject } from 'preact';
import { imageAddress } from '../../site';
import { openingWindow, pagesKept, pagesNear, type PageWindow } from './page-window';
import { pageAspectRatio, withPageSize, type PageSizes } from './page-sizes';
import { deviceWidth, paintPage, paintPlan, releaseCanvas } from './page-canvas';
import { useScrollAnchor } from './scroll-anchor';
import { useStageWidth } from './stage-width';

/** Pages requested as soon as the reader opens; the rest wait until they near the visible area. */
export const eagerPageCount = 3;

/** How far beyond the visible part of the scroll area a waiting page starts loading: one screen. */
export const nearMargin = '100% 0px';

/**
 * How far from the visible part a page keeps its image: three screens either way. Beyond that it
 * gives the image back (a decoded scan is tens of megabytes) and keeps its height.
 */
export const keepMargin = '300% 0px';

interface ReaderPagesProps {
  images: string[];
  scroller: RefObject<HTMLDivElement>;
  /** The page the reader opens at: the pages loaded at once start there. */
  firstPage?: number;
}

const pageIndex = (element: Element) => Number(element.getAttribute('data-page')) - 1;

/** The column of page blocks; only the pages around the visible part hold their images. */
export function ReaderPages({ images, scroller, firstPage = 0 }: ReaderPagesProps) {
  const canObserve = typeof IntersectionObserver === 'function';
  const [pageWindow, setPageWindow] = useState<PageWindow>(() =>
    openingWindow(eagerPageCount, images.length, firstPage),
  );
  const [sizes, setSizes] = useState<PageSizes>(() => new Map());
  // Pages whose image failed: they keep their address, since asking again would be a retry, and
  // show their alternative text in a block of their own rather than another page's proportions.
  const [failed, setFailed] = useState<ReadonlySet<number>>(() => new Set());
  const failedNow = useRef(failed);
  failedNow.current = failed;
  const stage = useRef<HTMLDivElement>(null);
  const stageWidth = useStageWidth(stage);
  useScrollAnchor(scroller, stage);
  const addresses = useMemo(() => images.map((url) => imageAddress(url)), [images]);

  useEffect(() => {
    const root = scroller.current;
    const column = stage.current;
    if (!canObserve || !root || !column) return;
    const near = new IntersectionObserver(
      (entries) => {
        const reached = entries.filter((entry) => entry.isIntersecting).map((entry) => pageIndex(entry.target));
        if (reached.length > 0) setPageWindow((before) => pagesNear(before, reached));
      },
      { root, rootMargin: nearMargin },
    );
    const keep = new IntersectionObserver(
      (entries) => {
        const reports = entries.map((entry) => ({ page: pageIndex(entry.target), inside: entry.isIntersecting }));
        setPageWindow((before) => pagesKept(before, reports, failedNow.current));
      },
      { root, rootMargin: keepMargin },
    );
    for (const page of column.querySelectorAll('.reader-page')) {
      near.observe(page);
      keep.observe(page);
    }
    return () => {
      near.disconnect();
      keep.disconnect();
    };
  }, [images, canObserve, scroller]);

  // Leaving the reader gives every image back at once: the old column's elements live on until
  // the script engine collects them, and their images with them.
  useEffect(() => {
    const column = stage.current;
    return () => {
      for (const img of column?.querySelectorAll('img') ?? []) img.removeAttribute('src');
      for (const painted of column?.querySelectorAll('canvas') ?? []) releaseCanvas(painted);
    };
  }, []);

  const onArrived = useCallback((page: number, img: HTMLImageElement) => {
    setSizes((before) => withPageSize(before, page, { width: img.naturalWidth, height: img.naturalHeight }));
  }, []);
  const onFailed = useCallback(
    (page: number) => setFailed((before) => (before.has(page) ? before : new Set(before).add(page))),
    [],
  );

  return (
    <div class="reader-stage" ref={stage}>
      {addresses.map((url, index) => (
        <ReaderPage
          key={index}
          index={index}
          count={images.length}
          url={url}
          load={!canObserve || pageWindow.loaded.has(index)}
          lazy={!canObserve && index >= eagerPageCount}
          ratio={failed.has(index) ? undefined : pageAspectRatio(sizes, index)}
          failed={failed.has(index)}
          stageWidth={pageWindow.loaded.has(index) ? stageWidth : 0}
          onArrived={onArrived}
          onFailed={onFailed}
        />
      ))}
    </div>
  );
}

interface ReaderPageProps {
  index: number;
  count: number;
  /** The address to load the page from; none when the web view may not load it. */
  url: string | undefined;
  /** Whether the page holds its picture: its image's address until painted, then its canvas. */
  load: boolean;
  /** Without an observer (very old engines) the browser's own lazy loading stands in. */
  lazy: boolean;
  ratio: string | undefined;
  /** Its image failed: the block is the image's own, with its alternative text. */
  failed: boolean;
  /** The stage's width in device pixels while the page is loaded (0 otherwise): a change paints it again. */
  stageWidth: number;
  onArrived(page: number, img: HTMLImageElement): void;
  onFailed(page: number): void;
}

/** What a page's frame shows: its painted canvas, or the image itself (failed, or nothing to paint into). */
type Showing = 'canvas' | 'image';

// One block per page; redrawn only when its own image or size changes, so a long issue costs
// the same to update as a short one. The image stays out of the layout: once it has arrived and
// decoded it is painted into the canvas at the frame's size, once, and the canvas is what scrolls.
// Both carry the page's name; only the one shown is in the accessibility tree.
const ReaderPage = memo(function ReaderPage({
  index,
  count,
  url,
  load,
  lazy,
  ratio,
  failed,
  stageWidth,
  onArrived,
  onFailed,
}: ReaderPageProps) {
  const number = index + 1;
  const frame = useRef<HTMLDivElement>(null);
  const image = useRef<HTMLImageElement>(null);
  const canvas = useRef<HTMLCanvasElement>(null);
  const [showing, setShowing] = useState<Showing | undefined>(lazy ? 'image' : undefined);
  const [painted, setPainted] = useState(false);
  // The scan's own size as last painted, to tell whether a new frame width needs a new painting.
  const natural = useRef({ width: 0, height: 0 });

  const paint = useCallback(() => {
    const img = image.current;
    const target = canvas.current;
    if (!img || !target || !frame.current) return;
    // A page that went away (or changed address) while its image decoded is not painted.
    const wanted = () => img.getAttribute('src') === url && img.complete && img.naturalWidth > 0;
    const decoded = typeof img.decode === 'function' ? img.decode() : Promise.resolve();
    decoded.then(
      () => {
        if (!wanted() || !frame.current) return;
        const done = paintPage(target, img, frame.current);
        if (done) natural.current = { width: img.naturalWidth, height: img.naturalHeight };
        // The canvas holds the page now: the image's address goes, and its decoded scan with it.
        if (done) img.removeAttribute('src');
        setPainted(done);
        setShowing(done ? 'canvas' : 'image');
      },
      () => undefined,
    );
  }, [url]);

  // The address is set and taken away here rather than through a property: an emptied `src`
  // would still be an address (a broken image showing its alternative text), not none.
  useLayoutEffect(() => {
    const img = image.current;
    if (!img) return;
    if (!load) {
      img.removeAttribute('src');
      if (canvas.current) releaseCanvas(canvas.current);
      setPainted(false);
    } else if (url === undefined) {
      // Refused before any request, it shows as a page that failed: its block and its name.
      onFailed(index);
      setShowing('image');
    } else if (!painted && img.getAttribute('src') !== url) img.src = url;
  }, [load, url, painted, index, onFailed]);

  // A painted page whose frame changed width (the window was resized, or moved to a screen of
  // another pixel ratio) asks for its image again and is painted anew to fit, when that changes
  // its painting; until then its canvas stretches.
  useEffect(() => {
    const img = image.current;
    const target = canvas.current;
    if (!painted || !stageWidth || !url || !img || !target || !frame.current) return;
    const plan = paintPlan(natural.current.width, natural.current.height, deviceWidth(frame.current));
    if (plan && plan.width !== target.width && img.getAttribute('src') !== url) img.src = url;
  }, [painted, stageWidth, url]);

  return (
    <div class="reader-page" data-page={number}>
      <div
        class="reader-page-inner"
        ref={frame}
        data-painted={painted ? '' : undefined}
        data-shows={showing}
        data-failed={failed ? '' : undefined}
        style={ratio ? { aspectRatio: ratio } : undefined}
      >
        <canvas ref={canvas} role="img" aria-label={`Page ${number}`} width={0} height={0} />
        <img
          ref={image}
          alt={`Page ${number}`}
          decoding="async"
          loading={lazy ? 'lazy' : undefined}
          onLoad={(event) => {
            onArrived(index, event.currentTarget);
            if (!lazy) paint();
          }}
          onError={(event) => {
            const img = event.currentTarget;
            if (!img.getAttribute('src')) return;
            // A page painted before keeps its good canvas when asking again (to fit a new width)
            // fails, offline say: it stays as it is, stretched, and can still be let go.
            if (painted) {
              img.removeAttribute('src');
              return;
            }
            onFailed(index);
            setShowing('image');
          }}
        />
      </div>
      <div class="reader-page-foot">
        {number} / {count}
      </div>
    </div>
  );
});
