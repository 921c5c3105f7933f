// @vitest-environment jsdom
import { act, cleanup, fireEvent, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ContinueEntry } from '../library/types';
import type { CatalogueRow } from '../site/types';
import { startCatalogueLoad } from './catalogue-load';
import type { TabId } from '../pages/tabs';
import { initialShellState, type ShellState } from './state';
import { createShellStore } from './store';
import { deferred, fakeServices, settle, type Deferred } from './testing';
import { renderFromStore } from './testing';
import { HomePage } from '../pages/home/home-page';

afterEach(cleanup);

const row = (n: number, extra: Partial<CatalogueRow> = {}): CatalogueRow => ({
  title: `Series ${n}`,
  seriesSlug: `category/series-${n}/`,
  coverImageUrl: `https://img.example/${n}.jpg`,
  ...extra,
});

const continueEntry = (extra: Partial<ContinueEntry>): ContinueEntry => ({
  slug: 'category/saga/',
  title: 'Saga',
  updatedAt: '2026-12-10T10:00:00.000Z',
  ...extra,
});

function setup(initial: Partial<ShellState> = {}) {
  // The page as it stands once a catalogue load is over, unless told otherwise.
  const store = createShellStore({ ...initialShellState(0, 'default'), catalogueLoading: false, ...initial });
  const loads: Deferred<CatalogueRow[]>[] = [];
  const services = fakeServices({
    loadLatestCatalogue: vi.fn(() => {
      const d = deferred<CatalogueRow[]>();
      loads.push(d);
      return d.promise;
    }),
  });
  const openTarget = vi.fn();
  const openContinueEntry = vi.fn();
  // As the shell does: a load starts each time the active tab becomes Home.
  const selectTab = vi.fn((tab: TabId) => {
    const before = store.get().activeTab;
    store.set({ activeTab: tab, detail: null });
    if (tab === 'home' && before !== 'home') void startCatalogueLoad(store, services);
  });
  renderFromStore(store, (s) =>
    s.activeTab === 'home' ? (
      <HomePage
        continueList={s.continueList}
        catalogueRows={s.catalogueRows}
        catalogueLoading={s.catalogueLoading}
        catalogueError={s.catalogueError}
        openTarget={openTarget}
        openContinueEntry={openContinueEntry}
        selectTab={selectTab}
      />
    ) : (
      <p>{s.activeTab}</p>
    ),
  );
  return { store, services, loads, openTarget, openContinueEntry, selectTab };
}

const sections = () => [...document.querySelectorAll('.shell-section-label')].map((l) => l.textContent);
const statusLines = () =>
  [...document.querySelectorAll('.shell-catalog-status, .error')].map((l) => l.textContent);
const catalogueGrid = () => document.querySelector('.shell-section-label ~ .shell-comics-grid:last-child')!;
const catalogueTitles = () =>
  [...catalogueGrid().querySelectorAll('.shell-comic-title')].map((t) => t.textContent);
const flush = () => act(() => settle());

describe('HomePage', () => {
  it('greets the user and sends "Browse library" to Search', () => {
    const { selectTab, store } = setup();
    const hero = document.querySelector('.shell-home-hero')!;
    expect(hero.querySelector('h1')!.textContent).toBe('Welcome back');
    expect(hero.textContent).toContain(
      'Pick up where you left off, or discover something new from your collection.',
    );
    expect(document.querySelector('.shell-page.shell-home .shell-page-header')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Browse library' }));
    expect(selectTab).toHaveBeenCalledWith('search');
    expect(store.get().activeTab).toBe('search');
  });

  it('shows only the hint under "Continue reading" when the list is empty', () => {
    setup();
    expect(sections()).toEqual(['Continue reading', 'Recently added']);
    const hint = document.querySelector('.shell-home-empty')!;
    expect(hint.textContent).toBe('Open an issue to build your continue list (up to 5).');
    // The only grid on the page is the catalogue's.
    expect(document.querySelectorAll('.shell-comics-grid')).toHaveLength(1);
  });

  it('draws continue cards with their cover or fallback, a Series badge and the meta line', () => {
    const withImage = continueEntry({
      slug: 'saga-54/',
      title: 'Saga',
      img: 'https://img.example/saga.jpg',
      publisher: 'Image',
      lastIssueTitle: 'Saga #54',
    });
    const withoutImage = continueEntry({
      slug: 'category/the-amazing-spider-man/',
      title: 'The Amazing Spider-Man',
      lastIssueTitle: 'ASM #1',
    });
    const { openContinueEntry } = setup({ continueList: [withImage, withoutImage] });
    const grid = document.querySelector('.shell-home-continue')!;
    expect(grid.classList.contains('shell-grid-fixed-4')).toBe(true);
    const [first, second] = [...grid.querySelectorAll('.shell-comic-card')] as [Element, Element];

    expect(first.querySelector('img')!.getAttribute('src')).toBe('https://img.example/saga.jpg');
    expect(first.querySelector('img')!.getAttribute('alt')).toBe('');
    expect(first.querySelector('.shell-comic-meta')!.textContent).toBe('Saga #54 · Continue reading · Image');
    expect(first.querySelector('.shell-badge-series')!.textContent).toBe('Series');

    expect(second.querySelector('img')).toBeNull();
    expect(second.querySelector('.shell-cover-fallback')!.textContent).toBe('THE AMAZING SPIDER');
    expect(second.querySelector('.shell-comic-meta')!.textContent).toBe('ASM #1 · Continue reading');
    expect(second.querySelector('.shell-badge-series')!.textContent).toBe('Series');

    fireEvent.click(second);
    expect(openContinueEntry).toHaveBeenCalledWith(withoutImage);
  });

  it('builds at most eight catalogue cards with their meta lines and first four tags', () => {
    const rows = Array.from({ length: 20 }, (_, i) => row(i + 1));
    rows[0] = row(1, { genres: 'Action, ,Horror,Drama , Sci-Fi,Crime', publisher: 'DC', issueCountLabel: '9 issues' });
    const { openTarget } = setup({ catalogueRows: rows });
    expect(catalogueTitles()).toEqual(rows.slice(0, 8).map((r) => r.title));
    const cards = catalogueGrid().querySelectorAll('.shell-comic-card');
    const first = cards[0]!;
    expect(first.querySelector('img')!.getAttribute('src')).toBe('https://img.example/1.jpg');
    expect([...first.querySelectorAll('.shell-tag')].map((t) => t.textContent)).toEqual([
      'Action',
      'Horror',
      'Drama',
      'Sci-Fi',
    ]);
    expect(first.querySelector('.shell-comic-meta')!.textContent).toBe('DC · 9 issues');
    expect(cards[1]!.querySelector('.shell-comic-meta')!.textContent).toBe('—');
    expect(cards[1]!.querySelector('.shell-comic-tags')).toBeNull();
    expect(cards[1]!.querySelector('.shell-badge-series')!.textContent).toBe('Series');

    fireEvent.click(cards[7]!);
    expect(openTarget).toHaveBeenCalledWith('category/series-8/', 'Series 8');
    expect(statusLines()).toEqual([]);
  });

  it('shows one status line at a time for loading, failure and no rows', () => {
    setup({ catalogueLoading: true, catalogueRows: [row(1)] });
    expect(statusLines()).toEqual(['Loading latest from readallcomics.com…']);
    expect(catalogueTitles()).toEqual(['Series 1']);
    cleanup();

    setup({ catalogueError: 'HTTP 404: Not Found' });
    expect(statusLines()).toEqual(['HTTP 404: Not Found']);
    expect(document.querySelector('.error')).not.toBeNull();
    expect(catalogueGrid().children).toHaveLength(0);
    cleanup();

    setup();
    expect(statusLines()).toEqual(['No catalogue rows found.']);
  });

  it('keeps earlier rows under the loading line when Home is left and re-entered, and never shows the abandoned load', async () => {
    const { store, loads, selectTab } = setup({ activeTab: 'search' });
    act(() => selectTab('home'));
    loads[0]!.resolve([row(1)]);
    await flush();
    expect(catalogueTitles()).toEqual(['Series 1']);

    act(() => selectTab('search'));
    act(() => selectTab('home'));
    expect(statusLines()).toEqual(['Loading latest from readallcomics.com…']);
    expect(catalogueTitles()).toEqual(['Series 1']);
    act(() => selectTab('favourites'));
    act(() => selectTab('home'));
    // Pressing Home while it is active starts nothing.
    act(() => selectTab('home'));
    expect(loads).toHaveLength(3);

    loads[1]!.resolve([row(2)]);
    await flush();
    expect(catalogueTitles()).toEqual(['Series 1']);
    expect(store.get().catalogueLoading).toBe(true);

    loads[2]!.reject(new Error('HTTP 500: Internal Server Error'));
    await flush();
    expect(statusLines()).toEqual(['HTTP 500: Internal Server Error']);
    expect(catalogueTitles()).toEqual([]);
  });
});
