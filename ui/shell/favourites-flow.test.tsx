// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { FavouriteEntry } from '../library/types';
import type { GenreFilterId } from '../pages/favourites/filter-favourites';
import { initialShellState } from './state';
import { createShellStore } from './store';
import { renderFromStore } from './testing';
import { FavouritesPage } from '../pages/favourites/favourites-page';

afterEach(cleanup);

const tenTags = ['t1', 't2', 't3', 't4', 't5', 't6', 't7', 't8', 't9', 't10'];
const favourites: FavouriteEntry[] = [
  { title: 'Night Terrors Unleashed', link: 'category/night-terrors/', tags: ['Horror', 'Sci-Fi'] },
  { title: 'Star Cops', link: 'category/star-cops/', img: 'https://img.example/star.jpg', tags: ['scifi'] },
  { title: 'One Shot Special', link: 'one-shot-special-1/', tags: tenTags },
];

function setup(list = favourites) {
  const store = createShellStore({ ...initialShellState(0, 'default'), favouritesList: list });
  const openTarget = vi.fn();
  const setGenreFilter = vi.fn((genre: GenreFilterId) => store.set({ genreFilter: genre }));
  renderFromStore(store, (s) => (
    <FavouritesPage
      favouritesList={s.favouritesList}
      favouritesFilter={s.favouritesFilter}
      genreFilter={s.genreFilter}
      setFavouritesFilter={(text) => store.set({ favouritesFilter: text })}
      setGenreFilter={setGenreFilter}
      openTarget={openTarget}
    />
  ));
  return { store, openTarget, setGenreFilter };
}

const cardTitles = () => [...document.querySelectorAll('.shell-comic-title')].map((t) => t.textContent);
const filterInput = () => screen.getByPlaceholderText('Filter by title or tag…') as HTMLInputElement;
const chip = (label: string) => screen.getByRole('button', { name: label });
const emptyText = 'No favourites yet. Save a series from its detail page.';

describe('FavouritesPage', () => {
  it('counts every saved entry in the header, whatever the filters', () => {
    setup();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Favourites');
    fireEvent.input(filterInput(), { target: { value: 'nothing matches this' } });
    expect(document.querySelector('.shell-page-subtitle')!.textContent).toBe('3 saved comics');
    expect(screen.getByText(emptyText)).toBeTruthy();
    expect(document.querySelector('.shell-comics-grid')).toBeNull();
  });

  it('shows the empty text and no grid when nothing is saved, without a singular form for one', () => {
    setup([]);
    expect(document.querySelector('.shell-page-subtitle')!.textContent).toBe('0 saved comics');
    expect(screen.getByText(emptyText).className).toBe('shell-catalog-status');
    cleanup();
    setup([favourites[0]!]);
    expect(document.querySelector('.shell-page-subtitle')!.textContent).toBe('1 saved comics');
  });

  it('narrows the grid as the filter text is typed, across neighbouring tags', () => {
    const { store } = setup();
    fireEvent.input(filterInput(), { target: { value: '  HORROR sci ' } });
    expect(store.get().favouritesFilter).toBe('  HORROR sci ');
    expect(cardTitles()).toEqual(['Night Terrors Unleashed']);
    fireEvent.input(filterInput(), { target: { value: '' } });
    expect(cardTitles()).toHaveLength(3);
  });

  it('filters by the Sci-Fi chip, which a tag written "scifi" does not pass', () => {
    const { store } = setup();
    const group = screen.getByRole('group', { name: 'Genre filters' });
    expect([...group.querySelectorAll('button')].map((b) => b.textContent)).toEqual([
      'All genres',
      'Action',
      'Horror',
      'Superhero',
      'Sci-Fi',
      'Mature',
    ]);
    fireEvent.click(chip('Sci-Fi'));
    expect(store.get().genreFilter).toBe('scifi');
    expect(chip('Sci-Fi').classList.contains('shell-filter-chip-active')).toBe(true);
    expect(chip('All genres').classList.contains('shell-filter-chip-active')).toBe(false);
    expect(cardTitles()).toEqual(['Night Terrors Unleashed']);

    fireEvent.input(filterInput(), { target: { value: 'star' } });
    expect(screen.getByText(emptyText)).toBeTruthy();
  });

  it('ignores a press on the chip already chosen', () => {
    const { setGenreFilter } = setup();
    fireEvent.click(chip('All genres'));
    expect(setGenreFilter).not.toHaveBeenCalled();
  });

  it('draws each card with its cover, badge and at most eight tags, and opens it on press', () => {
    const { openTarget } = setup();
    const cards = [...document.querySelectorAll<HTMLElement>('.shell-comic-card')];
    const [night, star, oneShot] = cards as [HTMLElement, HTMLElement, HTMLElement];

    const fallback = night.querySelector('.shell-cover-fallback')!;
    expect(fallback.textContent).toBe('Night Terrors ');
    expect(fallback.classList.contains('shell-cover-fallback-favourite')).toBe(true);
    expect(night.querySelector('.shell-badge')!.textContent).toBe('Series');
    expect(night.querySelector('.shell-badge-series')).not.toBeNull();

    expect(star.querySelector('.shell-cover-fallback')).toBeNull();
    expect(star.querySelector('.tile-thumb img')!.getAttribute('src')).toBe('https://img.example/star.jpg');
    expect(star.querySelector('.thumb-placeholder-series')).not.toBeNull();

    expect(oneShot.querySelector('.shell-badge-issue')!.textContent).toBe('Issue');
    expect([...oneShot.querySelectorAll('.shell-tag')].map((t) => t.textContent)).toEqual(tenTags.slice(0, 8));
    expect(oneShot.querySelector('.shell-comic-meta')).toBeNull();

    fireEvent.click(oneShot);
    expect(openTarget).toHaveBeenCalledWith('one-shot-special-1/', 'One Shot Special');
  });

  it('keeps the magnifier out of the accessibility tree', () => {
    setup();
    const icon = document.querySelector('.shell-filter-wrap .shell-filter-icon')!;
    expect(icon.getAttribute('aria-hidden')).toBe('true');
    expect(icon.querySelector('circle')!.getAttribute('r')).toBe('8');
  });
});
