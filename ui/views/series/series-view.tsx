import { memo } from 'preact/compat';
import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { FavouriteEntry } from '../../library/types';
import type { SeriesContext, SeriesViewProps } from './series-props';
import { splitGenres } from '../../site';
import type { IssueLink } from '../../site/types';
import { nextFrame } from '../next-frame';
import './series-view.css';

/** One series: its cover and details, the save button, and every issue in the site's order. */
export function SeriesView(props: SeriesViewProps) {
  const { slug, navTitle, data, favs } = props;
  const displayTitle = data.title.trim() || navTitle;
  const saved = favs.some((fav) => fav.link === slug);

  // The issue list only changes with the series, so it is not redrawn when the save state changes;
  // its one delegated handler reads the latest props from here.
  const latest = useRef(props);
  latest.current = props;
  const openIssue = useRef((issue: IssueLink) => {
    const current = latest.current;
    const context: SeriesContext = {
      slug: current.slug,
      title: current.data.title.trim() || current.navTitle,
      data: current.data,
    };
    current.onOpenIssue(issue.link, issue.title, context);
  }).current;

  // A new view starts at the top by itself; only a view kept for another series is moved there
  // (setting the position on every opening would force a layout of the whole list at once).
  const scroller = useRef<HTMLDivElement>(null);
  const shownSlug = useRef(slug);
  useLayoutEffect(() => {
    if (shownSlug.current === slug) return;
    shownSlug.current = slug;
    if (scroller.current) scroller.current.scrollTop = 0;
  }, [slug]);

  const toggleSave = () => {
    const entry: FavouriteEntry = { title: displayTitle, link: slug, tags: splitGenres(data.genres) };
    if (data.coverImage) entry.img = data.coverImage;
    props.onToggleSave(entry);
  };

  return (
    <div class="main-scroll series-scroll" ref={scroller}>
      <header class="series-header">
        <button type="button" class="nav-btn content-action series-back" onClick={props.onBack}>
          ← Back
        </button>
        <div class="series-hero">
          <div class="series-cover">
            {data.coverImage ? (
              <img src={data.coverImage} alt="" decoding="async" />
            ) : (
              <div class="series-cover-fallback" aria-hidden="true">
                📚
              </div>
            )}
          </div>
          <div class="series-meta">
            <div class="series-kicker">{data.comics.length} issues</div>
            <h1 class="series-title" tabIndex={-1}>
              {displayTitle}
            </h1>
            {data.genres ? <p class="series-genres">{data.genres}</p> : null}
            <button
              type="button"
              class={`nav-btn content-action series-save${saved ? ' saved' : ''}`}
              aria-pressed={saved}
              onClick={toggleSave}
            >
              {saved ? '♥ Saved to favourites' : '♡ Save series'}
            </button>
          </div>
        </div>
      </header>
      {data.description ? <p class="series-description">{data.description}</p> : null}
      <section class="series-issues-section">
        <h2 class="series-issues-heading">Issues</h2>
        <IssueList comics={data.comics} onOpen={openIssue} />
      </section>
    </div>
  );
}

interface IssueListProps {
  comics: IssueLink[];
  onOpen(issue: IssueLink): void;
}

/** Rows per slice of the list: one slice fills the tallest window. */
const rowsPerSlice = 40;

/** How many of `total` slices to draw now: one with the view, then one more with every frame. */
function useGrowingCount(total: number): number {
  const [count, setCount] = useState(1);
  const shown = Math.min(count, total);
  // Scheduled as soon as a slice is drawn, so the next one lands in the very next frame.
  useLayoutEffect(() => {
    if (shown >= total) return undefined;
    return nextFrame(() => setCount(shown + 1));
  }, [shown, total]);
  return shown;
}

// A series can list about a thousand issues. The first slice of rows comes with the view and the
// rest one slice per frame; a slice once drawn is never compared again, so opening a long series
// never holds up input and painting for long. Each row is plain markup, and one listener on the
// list finds the pressed row by its index.
const IssueList = memo(function IssueList({ comics, onOpen }: IssueListProps) {
  const slices = useGrowingCount(Math.ceil(comics.length / rowsPerSlice));
  const onClick = (event: MouseEvent) => {
    const row = (event.target as Element | null)?.closest?.('.issue-card');
    const index = Number(row?.getAttribute('data-index'));
    const issue = row ? comics[index] : undefined;
    if (issue) onOpen(issue);
  };
  return (
    <ol class="issue-grid" onClick={onClick}>
      {Array.from({ length: slices }, (_, slice) => (
        <IssueSlice key={slice} comics={comics} start={slice * rowsPerSlice} />
      ))}
    </ol>
  );
});

const IssueSlice = memo(function IssueSlice({ comics, start }: { comics: IssueLink[]; start: number }) {
  return (
    <>
      {comics.slice(start, start + rowsPerSlice).map((issue, offset) => {
        const index = start + offset;
        return (
          <li key={index}>
            <button type="button" class="issue-card" data-index={index} data-focus-key={index}>
              <span class="issue-card-num">{index + 1}</span>
              <span class="issue-card-title">{issue.title}</span>
              <span class="issue-card-chevron" aria-hidden="true">
                ›
              </span>
            </button>
          </li>
        );
      })}
    </>
  );
});
