import { describe, expect, it } from 'vitest';
import { announcement, loadingText, searchingText } from './announcements';
import { initialShellState, type ShellState } from './state';

// Home with its catalogue load over.
const base: ShellState = { ...initialShellState(0, 'default'), catalogueLoading: false };
const state = (patch: Partial<ShellState>): ShellState => ({ ...base, ...patch });
const hits = [
  { link: 'category/night-orchard/', title: 'Night Orchard' },
  { link: 'night-orchard-001/', title: 'Night Orchard 001' },
];
const series = { title: 'Saga', description: '', genres: '', coverImage: '', comics: [] };
const onSearch = state({ activeTab: 'search', searchQuery: ' night ' });
const onFavourites = state({
  activeTab: 'favourites',
  favouritesList: [{ title: 'Night Orchard', link: 'category/night-orchard/', tags: ['Horror'] }],
});

describe('announcement', () => {
  it.each<[string, ShellState, ShellState, string | null]>([
    ['a view starts loading', base, state({ busy: true }), loadingText],
    ['the load opens a series, which is read from its heading', state({ busy: true }), state({ detail: { kind: 'series', slug: 'category/saga/', title: 'Saga', data: series } }), null],
    ['the load fails', state({ busy: true }), state({ detail: { kind: 'reader', slug: 'x', title: 'X', images: [], error: 'HTTP 404 Not Found' } }), 'HTTP 404 Not Found'],
    ['an issue without pages', state({ busy: true }), state({ detail: { kind: 'reader', slug: 'x', title: 'X', images: [] } }), 'No page images found for this issue.'],
    ['an issue with pages, read from the reader itself', state({ busy: true }), state({ detail: { kind: 'reader', slug: 'x', title: 'X', images: ['a.jpg'] } }), null],
    ['Home starts its catalogue load', base, state({ catalogueLoading: true }), 'Loading latest from readallcomics.com…'],
    ['the catalogue load fails', state({ catalogueLoading: true }), state({ catalogueError: 'HTTP 500 Internal Server Error' }), 'HTTP 500 Internal Server Error'],
    ['the catalogue is empty', state({ catalogueLoading: true }), base, 'No catalogue rows found.'],
    ['the catalogue arrives: the cards speak for themselves', state({ catalogueLoading: true }), state({ catalogueRows: [{ seriesSlug: 'category/a/', title: 'A', coverImageUrl: 'a.jpg' }] }), null],
    ['a search starts', onSearch, { ...onSearch, searchBusy: true }, searchingText],
    ['its hits arrive', { ...onSearch, searchBusy: true }, { ...onSearch, searchResults: hits }, '2 results for “night”'],
    ['it fails', { ...onSearch, searchBusy: true }, { ...onSearch, searchError: 'HTTP 503 Service Unavailable' }, 'HTTP 503 Service Unavailable'],
    ['a chip narrows the hits', { ...onSearch, searchResults: hits }, { ...onSearch, searchResults: hits, searchFilter: 'series' }, '1 results for “night”'],
    ['typing changes the count line but is not read out', onSearch, { ...onSearch, searchQuery: 'night o' }, null],
    ['a cover arrives', { ...onSearch, searchResults: hits }, { ...onSearch, searchResults: [{ ...hits[0]!, img: 'c.jpg' }, hits[1]!] }, null],
    ['hits of a search on a page not shown', { ...onSearch, activeTab: 'home', searchBusy: true }, { ...onSearch, activeTab: 'home', searchResults: hits }, null],
    ['the favourites filter leaves nothing', onFavourites, { ...onFavourites, genreFilter: 'action' }, 'No favourites yet. Save a series from its detail page.'],
    ['the favourites filter still matches', onFavourites, { ...onFavourites, favouritesFilter: 'orch' }, null],
    ['nothing changed', base, state({}), null],
  ])('%s', (_what, before, after, said) => {
    expect(announcement(before, after)).toBe(said);
  });
});
