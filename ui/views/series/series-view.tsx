import { memo } from 'preact/compat';
import { useLayoutEffect, useRef } from 'preact/hooks';
import type { FavouriteEntry } from '../../library/types';
import type { SeriesContext, SeriesViewProps } from './series-props';
import { imageAddress, splitGenres } from '../../site';
import type { IssueLink } from '../../site/types';
import { nextFrame } from '../next-frame';
import { issueRows } from './issue-rows';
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
              <img src={imageAddress(data.coverImage)} alt="" decoding="async" />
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
              {/* The heart is drawn, not said: read out it is "black heart suit". */}
              <span aria-hidden="true">{saved ? '♥ ' : '♡ '}</span>
              {saved ? 'Saved to favourites' : 'Save series'}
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

// The first slice of rows comes with the view and the rest one slice per frame, so opening a long
// series never holds up input and painting for long. The rows are the list's own plain markup
// (./issue-rows): the framework renders the empty list, and one listener on it finds the pressed
// row by its index.
const IssueList = memo(function IssueList({ comics, onOpen }: IssueListProps) {
  const list = useRef<HTMLOListElement>(null);
  useLayoutEffect(() => {
    const element = list.current;
    if (!element) return undefined;
    element.replaceChildren();
    let drawn = 0;
    let cancel = () => {};
    const drawSlice = () => {
      element.append(issueRows(comics, drawn, drawn + rowsPerSlice));
      drawn += rowsPerSlice;
      if (drawn < comics.length) cancel = nextFrame(drawSlice);
    };
    drawSlice();
    return () => cancel();
  }, [comics]);
  const onClick = (event: MouseEvent) => {
    const row = (event.target as Element | null)?.closest?.('.issue-card');
    const index = Number(row?.getAttribute('data-index'));
    const issue = row ? comics[index] : undefined;
    if (issue) onOpen(issue);
  };
  return <ol class="issue-grid" ref={list} onClick={onClick} />;
});
