import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { RefObject } from 'preact';
import type { ReaderViewProps } from './reader-props';
import './reader-view.css';

/** Pages requested as soon as the reader opens; the rest wait until they near the visible area. */
export const eagerPageCount = 3;

/** How far beyond the visible part of the scroll area a waiting page starts loading: one screen. */
export const nearMargin = '100% 0px';

/** One issue as a single column of page images under a toolbar. */
export function ReaderView({ title, images, slug, onBack, onRecordRead }: ReaderViewProps) {
  const scroller = useRef<HTMLDivElement>(null);

  // Each showing of an issue is recorded once: redraws (say, when the continue list changes)
  // leave it alone, while a new slug starts over.
  const recordedSlug = useRef('');
  useEffect(() => {
    recordedSlug.current = '';
  }, [slug]);
  useEffect(() => {
    if (!onRecordRead || images.length === 0 || recordedSlug.current === slug) return;
    recordedSlug.current = slug;
    onRecordRead();
  }, [slug, images.length, onRecordRead]);

  // Another issue in the same view starts at the top too, without the smooth scroll the column
  // otherwise uses.
  useLayoutEffect(() => {
    const column = scroller.current;
    if (!column) return;
    if (typeof column.scrollTo === 'function') column.scrollTo({ top: 0, behavior: 'instant' });
    else column.scrollTop = 0;
  }, [slug]);

  // The pages scroll with the keyboard from the moment they show: the scroll area takes focus.
  useLayoutEffect(() => {
    scroller.current?.focus({ preventScroll: true });
  }, [slug]);

  return (
    <div class="reader-root">
      <div class="reader-toolbar">
        <button type="button" class="reader-back" onClick={onBack}>
          ← Back
        </button>
        <div class="reader-title-block">
          <h1 class="reader-title" id="reader-title" title={title}>
            {title}
          </h1>
          <div class="reader-sub">{images.length} pages · vertical scroll</div>
        </div>
      </div>
      <div class="reader-scroll" ref={scroller} tabIndex={0} role="region" aria-labelledby="reader-title">
        <ReaderPages key={slug} images={images} scroller={scroller} />
      </div>
    </div>
  );
}

interface ReaderPagesProps {
  images: string[];
  scroller: RefObject<HTMLDivElement>;
}

function ReaderPages({ images, scroller }: ReaderPagesProps) {
  const canObserve = typeof IntersectionObserver === 'function';
  // Pages past the eager ones whose block has come near the visible area, by index.
  const [near, setNear] = useState<ReadonlySet<number>>(() => new Set());
  const stage = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const root = scroller.current;
    if (!canObserve || !root || !stage.current) return;
    const observer = new IntersectionObserver(
      (entries) => {
        const reached: number[] = [];
        for (const entry of entries) {
          if (!entry.isIntersecting) continue;
          observer.unobserve(entry.target);
          reached.push(Number(entry.target.getAttribute('data-page')) - 1);
        }
        if (reached.length > 0) setNear((before) => new Set([...before, ...reached]));
      },
      { root, rootMargin: nearMargin },
    );
    for (const page of stage.current.querySelectorAll('.reader-page')) {
      if (Number(page.getAttribute('data-page')) > eagerPageCount) observer.observe(page);
    }
    return () => observer.disconnect();
  }, [images, canObserve, scroller]);

  return (
    <div class="reader-stage" ref={stage}>
      {images.map((url, index) => {
        const number = index + 1;
        const eager = index < eagerPageCount;
        // Without an observer (very old engines) the browser's own lazy loading stands in. With
        // one, the attribute stays off: an engine may count a page below the scroll area's edge
        // as hidden and hold it back past the margin chosen here.
        const src = eager || near.has(index) || !canObserve ? url : undefined;
        return (
          <div class="reader-page" key={index} data-page={number}>
            <div class="reader-page-inner">
              <img
                src={src}
                alt={`Page ${number}`}
                decoding="async"
                loading={!eager && !canObserve ? 'lazy' : undefined}
              />
            </div>
            <div class="reader-page-foot">
              {number} / {images.length}
            </div>
          </div>
        );
      })}
    </div>
  );
}
