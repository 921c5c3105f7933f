import { useEffect, useLayoutEffect, useRef } from 'preact/hooks';
import type { ReaderViewProps } from './reader-props';
import { ReaderPages } from './reader-pages';
import { lineFor, positionAt, type PageBlock, type ReadingPosition } from './reading-position';
import './reader-view.css';

/** How often at most the reader says where it is while the pages scroll. */
const positionEveryMs = 200;

function pageBlocks(column: HTMLElement): PageBlock[] {
  const offset = column.scrollTop - column.getBoundingClientRect().top;
  return [...column.querySelectorAll('.reader-page')].map((page) => {
    const box = page.getBoundingClientRect();
    return { top: box.top + offset, height: box.height };
  });
}

/** The scroll position that puts `position` in the middle of the column's view. */
function scrollTopFor(column: HTMLElement, position: ReadingPosition): number {
  const block = pageBlocks(column)[position.page];
  return block ? Math.max(0, lineFor(position, block) - column.clientHeight / 2) : 0;
}

/** One issue as a single column of page images under a toolbar. */
export function ReaderView({ title, images, slug, onBack, onRecordRead, startAt, onReadingPosition }: ReaderViewProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const told = useRef(onReadingPosition);
  told.current = onReadingPosition;
  const opensAt = useRef(startAt);
  opensAt.current = startAt;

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

  // Another issue in the same view starts at the top too (or where it is to open), without the
  // smooth scroll the column otherwise uses.
  useLayoutEffect(() => {
    const column = scroller.current;
    if (!column) return;
    const top = opensAt.current ? scrollTopFor(column, opensAt.current) : 0;
    if (typeof column.scrollTo === 'function') column.scrollTo({ top, behavior: 'instant' });
    else column.scrollTop = top;
  }, [slug]);

  useEffect(() => {
    const column = scroller.current;
    if (!column) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const tell = () => {
      timer = undefined;
      const position = positionAt(column.scrollTop + column.clientHeight / 2, pageBlocks(column));
      if (position) told.current?.(position);
    };
    const scrolled = () => {
      timer ??= setTimeout(tell, positionEveryMs);
    };
    column.addEventListener('scroll', scrolled, { passive: true });
    return () => {
      column.removeEventListener('scroll', scrolled);
      if (timer !== undefined) clearTimeout(timer);
    };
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
        <ReaderPages key={slug} images={images} scroller={scroller} firstPage={startAt?.page ?? 0} />
      </div>
    </div>
  );
}
