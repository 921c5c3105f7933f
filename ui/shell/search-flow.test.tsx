// @vitest-environment jsdom
import { act, cleanup, fireEvent, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SearchHit } from '../site/types';
import { runSearch } from './search-actions';
import { initialShellState } from './state';
import { createShellStore } from './store';
import { deferred, fakeServices, settle, type Deferred } from './testing';
import { renderFromStore } from './testing';
import { SearchPage } from '../pages/search/search-page';

afterEach(cleanup);

function setup() {
  const store = createShellStore(initialShellState(0, 'default'));
  const searches: Deferred<SearchHit[]>[] = [];
  const covers: { slug: string; d: Deferred<string> }[] = [];
  const services = fakeServices({
    searchCatalogue: vi.fn(() => {
      const d = deferred<SearchHit[]>();
      searches.push(d);
      return d.promise;
    }),
    loadCoverImage: vi.fn((slug: string) => {
      const d = deferred<string>();
      covers.push({ slug, d });
      return d.promise;
    }),
  });
  const openTarget = vi.fn();
  renderFromStore(store, (s) => (
    <SearchPage
      searchQuery={s.searchQuery}
      searchResults={s.searchResults}
      searchBusy={s.searchBusy}
      searchError={s.searchError}
      searchFilter={s.searchFilter}
      setSearchQuery={(query) => store.set({ searchQuery: query })}
      setSearchFilter={(filter) => store.set({ searchFilter: filter })}
      runSearch={() => void runSearch(store, services)}
      openTarget={openTarget}
    />
  ));
  return { store, services, searches, covers, openTarget };
}

const input = () => screen.getByPlaceholderText('Search by title, author, publisher…') as HTMLInputElement;
const button = () => document.querySelector<HTMLButtonElement>('.shell-search-btn')!;
const countLine = () => document.querySelector('.shell-results-count')!.textContent;
const cardTitles = () => [...document.querySelectorAll('.shell-comic-title')].map((t) => t.textContent);
const type = (text: string) => fireEvent.input(input(), { target: { value: text } });
const enter = () => fireEvent.keyDown(input(), { key: 'Enter' });
const flush = () => act(() => settle());

const hits: SearchHit[] = [
  { link: 'category/space-wolves/', title: 'Space Wolves of the Outer Rim' },
  { link: 'science-club-3/', title: 'science club #3' },
  { link: 'category/action-annie/', title: 'Action Annie' },
];

describe('SearchPage', () => {
  it('counts results before any search and follows the input as typed', async () => {
    const { searches } = setup();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Search');
    expect(screen.getByText('Find comics, series, and issues from your library')).toBeTruthy();
    expect(countLine()).toBe('0 results');

    type('  space ');
    expect(countLine()).toBe('0 results for “space”');
    enter();
    searches[0]!.resolve(hits);
    await flush();
    expect(countLine()).toBe('3 results for “space”');

    type('something else');
    expect(countLine()).toBe('3 results for “something else”');
    expect(cardTitles()).toEqual(hits.map((h) => h.title));
  });

  it('ignores Enter on a blank query', () => {
    const { services } = setup();
    type('   ');
    enter();
    fireEvent.click(button());
    expect(services.searchCatalogue).not.toHaveBeenCalled();
    expect(button().disabled).toBe(false);
  });

  it('shows the list at once, then fills covers card by card', async () => {
    const { searches, covers, openTarget } = setup();
    type('space');
    fireEvent.click(button());
    expect(button().textContent).toBe('…');
    expect(button().disabled).toBe(true);

    searches[0]!.resolve(hits);
    await flush();
    expect(button().textContent).toBe('Search');
    expect(button().disabled).toBe(false);
    const fallbacks = [...document.querySelectorAll('.shell-cover-fallback')].map((f) => f.textContent);
    expect(fallbacks).toEqual(['Space Wolves o', 'science club #', 'Action Annie']);
    const badges = [...document.querySelectorAll('.shell-badge')].map((b) => [b.textContent, b.className]);
    expect(badges).toEqual([
      ['Series', 'shell-badge shell-badge-series'],
      ['Issue', 'shell-badge shell-badge-issue'],
      ['Series', 'shell-badge shell-badge-series'],
    ]);
    expect(covers.map((c) => c.slug)).toEqual(['category/space-wolves/']);

    covers[0]!.d.resolve('https://img.example/wolves.jpg');
    await flush();
    const first = document.querySelectorAll('.shell-comic-card')[0]!;
    expect(first.querySelector('.shell-cover-fallback')).toBeNull();
    expect(first.querySelector('.tile-thumb img')!.getAttribute('src')).toBe('https://img.example/wolves.jpg');
    expect(first.querySelector('.thumb-placeholder-series')).not.toBeNull();
    expect(document.querySelectorAll('.shell-cover-fallback')).toHaveLength(2);
    expect(covers.map((c) => c.slug)).toEqual(['category/space-wolves/', 'science-club-3/']);

    covers[1]!.d.resolve('https://img.example/club.jpg');
    await flush();
    const second = document.querySelectorAll('.shell-comic-card')[1]!;
    expect(second.querySelector('.thumb-placeholder-series')).toBeNull();
    expect(second.querySelector('.thumb-placeholder')).not.toBeNull();

    fireEvent.click(second);
    expect(openTarget).toHaveBeenCalledWith('science-club-3/', 'science club #3');
  });

  it('drops an older search at once when a newer one starts during its cover lookups', async () => {
    const { searches, covers } = setup();
    type('old');
    enter();
    searches[0]!.resolve(hits);
    await flush();
    expect(cardTitles()).toHaveLength(3);

    type('new');
    enter();
    expect(cardTitles()).toEqual([]);
    expect(button().disabled).toBe(true);

    covers[0]!.d.resolve('https://img.example/stale.jpg');
    await flush();
    expect(cardTitles()).toEqual([]);
    expect(button().disabled).toBe(true);

    searches[1]!.resolve([{ link: 'new-1/', title: 'New One' }]);
    await flush();
    expect(cardTitles()).toEqual(['New One']);
    expect(button().disabled).toBe(false);
    expect(document.querySelector('img[src="https://img.example/stale.jpg"]')).toBeNull();
    expect(covers.map((c) => c.slug)).toEqual(['category/space-wolves/', 'new-1/']);
  });

  it('lets Enter start a newer search while one runs; the button follows the newer one', async () => {
    const { searches } = setup();
    type('first');
    enter();
    expect(button().disabled).toBe(true);
    type('second');
    enter();
    expect(searches).toHaveLength(2);

    searches[0]!.resolve(hits);
    await flush();
    expect(button().disabled).toBe(true);
    expect(cardTitles()).toEqual([]);

    searches[1]!.resolve([]);
    await flush();
    expect(button().disabled).toBe(false);
    expect(countLine()).toBe('0 results for “second”');
  });

  it('filters by chip, counts the filtered list, and keeps the chip across searches', async () => {
    const { store, searches } = setup();
    type('x');
    enter();
    searches[0]!.resolve(hits);
    await flush();

    const group = screen.getByRole('group', { name: 'Search filters' });
    expect([...group.querySelectorAll('button')].map((b) => b.textContent)).toEqual([
      'All',
      'Series',
      'Issues',
      'Action',
      'Horror',
      'Sci-Fi',
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Sci-Fi' }));
    expect(store.get().searchFilter).toBe('scifi');
    expect(cardTitles()).toEqual(['Space Wolves of the Outer Rim', 'science club #3']);
    expect(countLine()).toBe('2 results for “x”');

    fireEvent.click(screen.getByRole('button', { name: 'Issues' }));
    expect(cardTitles()).toEqual(['science club #3']);

    enter();
    searches[1]!.resolve(hits);
    await flush();
    expect(screen.getByRole('button', { name: 'Issues' }).classList.contains('shell-filter-chip-active')).toBe(true);
    expect(countLine()).toBe('1 results for “x”');
  });

  it('shows a failed search under the count with an empty grid', async () => {
    const { searches } = setup();
    type('x');
    enter();
    searches[0]!.reject(new Error('HTTP 502: Bad Gateway'));
    await flush();
    expect(document.querySelector('.error')!.textContent).toBe('HTTP 502: Bad Gateway');
    expect(countLine()).toBe('0 results for “x”');
    expect(cardTitles()).toEqual([]);

    enter();
    expect(document.querySelector('.error')).toBeNull();
  });
});
