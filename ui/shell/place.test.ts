import { describe, expect, it } from 'vitest';
import { placeOf, readPlace, type Place } from './place';
import { initialShellState, type ShellState } from './state';

const series = { title: 'Saga', description: '', genres: '', coverImage: '', comics: [] };

function state(patch: Partial<ShellState>): ShellState {
  return { ...initialShellState(0, 'default'), ...patch };
}

describe('placeOf', () => {
  it('names the tab and the search run on it', () => {
    expect(placeOf(state({ activeTab: 'search', searchQuery: 'saga', searchGeneration: 2 }), null)).toEqual({
      tab: 'search',
      query: 'saga',
      searched: true,
    });
  });

  it('names the issue open in the reader, the page being read and the series it came from', () => {
    const reading = state({
      detail: {
        kind: 'reader',
        slug: 'saga-3/',
        title: 'Saga #3',
        images: ['a.jpg'],
        seriesContext: { slug: 'category/saga/', title: 'Saga', data: series },
      },
    });
    expect(placeOf(reading, { slug: 'saga-3/', position: { page: 4, within: 0.5 } }).view).toEqual({
      kind: 'reader',
      slug: 'saga-3/',
      title: 'Saga #3',
      position: { page: 4, within: 0.5 },
      series: { slug: 'category/saga/', title: 'Saga' },
    });
    // A position read in another issue is not this one's.
    expect(placeOf(reading, { slug: 'saga-2/', position: { page: 9, within: 0 } }).view).not.toHaveProperty('position');
  });
});

describe('readPlace', () => {
  const kept: Place = {
    tab: 'home',
    query: '',
    searched: false,
    view: { kind: 'reader', slug: 'saga-3/', title: 'Saga #3', position: { page: 4, within: 0.25 } },
  };

  it('reads back what was kept', () => {
    expect(readPlace(JSON.stringify(kept))).toEqual(kept);
  });

  it.each([
    ['nothing kept', null],
    ['not JSON', '{"tab":'],
    ['not an object', '["home"]'],
    ['a tab that does not exist', JSON.stringify({ ...kept, tab: 'downloads' })],
  ])('refuses %s', (_, text) => {
    expect(readPlace(text)).toBeNull();
  });

  it.each([
    ['a view of an unknown kind', { kind: 'settings', slug: 'x', title: 'X' }, undefined],
    ['a view without its slug', { kind: 'series', title: 'Saga' }, undefined],
    ['a view with an empty title', { kind: 'series', slug: 'category/saga/', title: ' ' }, undefined],
    [
      'a position past the page',
      { kind: 'reader', slug: 'saga-3/', title: 'Saga #3', position: { page: 2, within: 7 } },
      { kind: 'reader', slug: 'saga-3/', title: 'Saga #3' },
    ],
    [
      'a page that is not a whole number',
      { kind: 'reader', slug: 'saga-3/', title: 'Saga #3', position: { page: 1.5, within: 0 } },
      { kind: 'reader', slug: 'saga-3/', title: 'Saga #3' },
    ],
    [
      'a series without its title',
      { kind: 'reader', slug: 'saga-3/', title: 'Saga #3', series: { slug: 'category/saga/' } },
      { kind: 'reader', slug: 'saga-3/', title: 'Saga #3' },
    ],
  ])('keeps the tab but drops what is wrong of %s', (_, view, read) => {
    const place = readPlace(JSON.stringify({ tab: 'favourites', query: 7, view }));
    expect(place).toEqual({ tab: 'favourites', query: '', searched: false, ...(read ? { view: read } : {}) });
  });
});
