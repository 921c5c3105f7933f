import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import type { ReaderViewProps } from './reader-props';
import { ReaderPages } from './reader-pages';
import './reader-view.css';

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
