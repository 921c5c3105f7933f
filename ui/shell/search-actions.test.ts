import { describe, expect, it, vi } from 'vitest';
import type { SearchHit } from '../site/types';
import { deferred, fakeServices, settle, type Deferred } from './testing';
import { runSearch } from './search-actions';
import { initialShellState } from './state';
import { createShellStore } from './store';

const hit = (link: string, title = link): SearchHit => ({ link, title });

function setup() {
  const store = createShellStore(initialShellState(0, 'default'));
  const searches: { query: string; d: Deferred<SearchHit[]> }[] = [];
  const covers: { slug: string; d: Deferred<string> }[] = [];
  let inFlight = 0;
  let maxInFlight = 0;
  const services = fakeServices({
    searchCatalogue: vi.fn((query: string) => {
      const d = deferred<SearchHit[]>();
      searches.push({ query, d });
      return d.promise;
    }),
    loadCoverImage: vi.fn((slug: string) => {
      const d = deferred<string>();
      covers.push({ slug, d });
      inFlight++;
      maxInFlight = Math.max(maxInFlight, inFlight);
      return d.promise.finally(() => inFlight--);
    }),
  });
  const search = (query: string) => {
    store.set({ searchQuery: query });
    return runSearch(store, services);
  };
  return { store, services, searches, covers, search, maxInFlight: () => maxInFlight };
}

describe('runSearch', () => {
  it('does nothing for a query of only spaces', async () => {
    const { store, services, search } = setup();
    store.set({ searchResults: [hit('a')], searchError: 'old failure', searchGeneration: 3 });
    const before = store.get();
    await search('   ');
    expect(services.searchCatalogue).not.toHaveBeenCalled();
    expect(store.get()).toEqual({ ...before, searchQuery: '   ' });
  });

  it('shows the hit list first, then fills covers one hit at a time in list order', async () => {
    const { store, searches, covers, search, maxInFlight } = setup();
    store.set({ searchResults: [hit('old')], searchError: 'old failure' });
    const done = search('  bat  ');
    expect(searches[0]!.query).toBe('bat');
    expect(store.get()).toMatchObject({
      searchGeneration: 1,
      searchBusy: true,
      searchError: null,
      searchResults: [],
    });

    const hits = [hit('category/bat/'), hit('bat-1/'), hit('bat-2/')];
    searches[0]!.d.resolve(hits);
    await settle();
    expect(store.get().searchBusy).toBe(false);
    expect(store.get().searchResults).toEqual(hits);
    expect(covers.map((c) => c.slug)).toEqual(['category/bat/']);

    covers[0]!.d.resolve('https://img.example/bat.jpg');
    await settle();
    const afterFirst = store.get().searchResults;
    expect(afterFirst[0]).toEqual({ ...hits[0], img: 'https://img.example/bat.jpg' });
    expect(afterFirst[1]).toBe(hits[1]);
    expect(covers.map((c) => c.slug)).toEqual(['category/bat/', 'bat-1/']);

    covers[1]!.d.reject(new Error('page gone'));
    await settle();
    covers[2]!.d.resolve('');
    await done;
    expect(store.get().searchResults.map((h) => h.img)).toEqual([
      'https://img.example/bat.jpg',
      undefined,
      undefined,
    ]);
    expect(maxInFlight()).toBe(1);
  });

  it('fills every card that shares the found link', async () => {
    const { store, searches, covers, search } = setup();
    const done = search('x');
    searches[0]!.d.resolve([hit('same/', 'A'), hit('other/'), hit('same/', 'B')]);
    await settle();
    covers[0]!.d.resolve('u');
    await settle();
    expect(store.get().searchResults.map((h) => h.img)).toEqual(['u', undefined, 'u']);
    covers[1]!.d.resolve('');
    await settle();
    covers[2]!.d.resolve('u');
    await done;
  });

  it('abandons a search during its cover lookups as soon as a newer one starts', async () => {
    const { store, searches, covers, search } = setup();
    const first = search('old');
    searches[0]!.d.resolve([hit('old-1/'), hit('old-2/')]);
    await settle();
    expect(covers).toHaveLength(1);

    const second = search('new');
    expect(store.get()).toMatchObject({ searchResults: [], searchBusy: true, searchGeneration: 2 });

    covers[0]!.d.resolve('https://img.example/old-1.jpg');
    await first;
    // The old search neither shows its cover nor asks for the next one, nor clears the new busy flag.
    expect(covers.map((c) => c.slug)).toEqual(['old-1/']);
    expect(store.get()).toMatchObject({ searchResults: [], searchBusy: true });

    searches[1]!.d.resolve([hit('new-1/')]);
    await settle();
    expect(store.get()).toMatchObject({ searchResults: [hit('new-1/')], searchBusy: false });
    covers[1]!.d.resolve('https://img.example/new-1.jpg');
    await second;
    expect(store.get().searchResults).toEqual([{ ...hit('new-1/'), img: 'https://img.example/new-1.jpg' }]);
  });

  it('never shows the list or the failure of a search overtaken before its list arrived', async () => {
    const { store, searches, search } = setup();
    const first = search('one');
    const second = search('two');
    searches[1]!.d.reject(new Error('second failed'));
    await second;
    expect(store.get()).toMatchObject({ searchBusy: false, searchError: 'second failed', searchResults: [] });

    searches[0]!.d.resolve([hit('one/')]);
    await first;
    expect(store.get()).toMatchObject({ searchBusy: false, searchError: 'second failed', searchResults: [] });

    const third = search('three');
    const fourth = search('four');
    searches[2]!.d.reject(new Error('third failed'));
    await third;
    expect(store.get()).toMatchObject({ searchBusy: true, searchError: null });
    searches[3]!.d.resolve([]);
    await fourth;
    expect(store.get()).toMatchObject({ searchBusy: false, searchError: null, searchResults: [] });
  });

  it('shows a failure as its message, or the failure value as text', async () => {
    const { store, searches, search } = setup();
    let done = search('x');
    searches[0]!.d.reject(new Error('HTTP 500'));
    await done;
    expect(store.get()).toMatchObject({ searchBusy: false, searchError: 'HTTP 500', searchResults: [] });
    done = search('y');
    searches[1]!.d.reject(404);
    await done;
    expect(store.get().searchError).toBe('404');
  });

  it('goes on filling covers after the user leaves the tab', async () => {
    const { store, searches, covers, search } = setup();
    store.set({ activeTab: 'search' });
    const done = search('x');
    searches[0]!.d.resolve([hit('a/'), hit('b/')]);
    await settle();
    store.set({ activeTab: 'home' });
    covers[0]!.d.resolve('ua');
    await settle();
    covers[1]!.d.resolve('ub');
    await done;
    expect(store.get().searchResults.map((h) => h.img)).toEqual(['ua', 'ub']);
  });
});
