import type { TabId } from '../pages/tabs';
import type { ReadingPosition } from '../views/reader/reading-position';
import type { ShellState } from './state';

/**
 * Where the user is: the tab, the search they ran and the open view, with the page being read.
 * The host keeps it outside the web process, so a page loaded again after that process ended
 * lands where the user was.
 */
export interface Place {
  tab: TabId;
  query: string;
  /** The query had been searched for, so its results were on the search page. */
  searched: boolean;
  view?: PlaceView;
}

export type PlaceView =
  | { kind: 'series'; slug: string; title: string }
  | {
      kind: 'reader';
      slug: string;
      title: string;
      position?: ReadingPosition;
      /** The series the issue was opened from, which "← Back" returns to. */
      series?: { slug: string; title: string };
    };

/** The reader's position, for the issue it was read in. */
export interface ReadingAt {
  slug: string;
  position: ReadingPosition;
}

/** The place the state shows; `reading` counts only for the issue open now. */
export function placeOf(state: ShellState, reading: ReadingAt | null): Place {
  const place: Place = { tab: state.activeTab, query: state.searchQuery, searched: state.searchGeneration > 0 };
  const detail = state.detail;
  if (detail?.kind === 'series') {
    place.view = { kind: 'series', slug: detail.slug, title: detail.title };
  } else if (detail?.kind === 'reader') {
    const view: PlaceView = { kind: 'reader', slug: detail.slug, title: detail.title };
    if (reading?.slug === detail.slug) view.position = reading.position;
    if (detail.seriesContext) view.series = { slug: detail.seriesContext.slug, title: detail.seriesContext.title };
    place.view = view;
  }
  return place;
}

const tabs: readonly TabId[] = ['home', 'search', 'favourites', 'settings'];
const maxText = 2048;

const text = (value: unknown): value is string =>
  typeof value === 'string' && value.trim() !== '' && value.length <= maxText;
const record = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

function readPosition(value: unknown): ReadingPosition | undefined {
  if (!record(value)) return undefined;
  const { page, within } = value;
  if (typeof page !== 'number' || !Number.isInteger(page) || page < 0) return undefined;
  if (typeof within !== 'number' || !(within >= 0 && within <= 1)) return undefined;
  return { page, within };
}

function readView(value: unknown): PlaceView | undefined {
  if (!record(value) || !text(value.slug) || !text(value.title)) return undefined;
  if (value.kind === 'series') return { kind: 'series', slug: value.slug, title: value.title };
  if (value.kind !== 'reader') return undefined;
  const view: PlaceView = { kind: 'reader', slug: value.slug, title: value.title };
  const position = readPosition(value.position);
  if (position) view.position = position;
  if (record(value.series) && text(value.series.slug) && text(value.series.title)) {
    view.series = { slug: value.series.slug, title: value.series.title };
  }
  return view;
}

/** A kept place read back; null for anything that is not one (the text is never trusted blindly). */
export function readPlace(kept: string | null): Place | null {
  if (kept === null) return null;
  let value: unknown;
  try {
    value = JSON.parse(kept);
  } catch {
    return null;
  }
  if (!record(value) || !tabs.includes(value.tab as TabId)) return null;
  const place: Place = {
    tab: value.tab as TabId,
    query: typeof value.query === 'string' && value.query.length <= maxText ? value.query : '',
    searched: value.searched === true,
  };
  const view = readView(value.view);
  if (view) place.view = view;
  return place;
}
