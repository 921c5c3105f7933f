// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { useEffect, useState } from 'preact/hooks';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { toggleFavourite } from '../../library/favourites';
import type { FavouriteEntry } from '../../library/types';
import type { SeriesViewProps } from './series-props';
import type { SeriesDetail } from '../../site/types';
import { SeriesView } from './series-view';

afterEach(cleanup);

const batman: SeriesDetail = {
  title: 'Batman',
  description: 'The dark knight returns.',
  genres: 'Action, , Superhero',
  coverImage: 'https://img.example/batman.jpg',
  comics: [
    { link: 'batman-017', title: 'Batman #17' },
    { link: 'batman-003', title: 'Batman #3' },
    { link: 'batman-annual-1', title: 'Batman Annual #1' },
  ],
};

function props(overrides: Partial<SeriesViewProps> = {}): SeriesViewProps {
  return {
    slug: 'category/batman/',
    navTitle: 'Batman (from the card)',
    data: batman,
    favs: [],
    onBack: vi.fn(),
    onOpenIssue: vi.fn(),
    onToggleSave: vi.fn(),
    ...overrides,
  };
}

const rows = (container: Element) => [...container.querySelectorAll('.issue-grid > li > .issue-card')];

describe('SeriesView header', () => {
  it('shows cover, count, title, genres as given, description and the back button', () => {
    const p = props();
    const { container } = render(<SeriesView {...p} />);
    expect(container.firstElementChild?.className).toBe('main-scroll series-scroll');
    expect(container.querySelector<HTMLImageElement>('.series-cover img')?.src).toBe(batman.coverImage);
    expect(container.querySelector('.series-cover-fallback')).toBeNull();
    expect(container.querySelector('.series-kicker')?.textContent).toBe('3 issues');
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Batman');
    expect(container.querySelector('.series-genres')?.textContent).toBe('Action, , Superhero');
    expect(container.querySelector('.series-description')?.textContent).toBe('The dark knight returns.');

    const back = screen.getByRole('button', { name: '← Back' });
    expect(back.className).toBe('nav-btn content-action series-back');
    fireEvent.click(back);
    expect(p.onBack).toHaveBeenCalledTimes(1);
  });

  it('falls back to the opening title, the book placeholder, and leaves empty parts out', () => {
    const bare: SeriesDetail = { title: '  \n ', description: '', genres: '', coverImage: '', comics: [] };
    const { container } = render(<SeriesView {...props({ data: bare })} />);
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Batman (from the card)');
    const fallback = container.querySelector('.series-cover .series-cover-fallback');
    expect(fallback?.textContent).toBe('📚');
    expect(fallback?.getAttribute('aria-hidden')).toBe('true');
    expect(container.querySelector('.series-cover img')).toBeNull();
    expect(container.querySelector('.series-genres')).toBeNull();
    expect(container.querySelector('.series-description')).toBeNull();
    expect(container.querySelector('.series-kicker')?.textContent).toBe('0 issues');
    expect(container.querySelector('.series-issues-heading')?.textContent).toBe('Issues');
    expect(rows(container)).toHaveLength(0);
  });

  it('never makes the count singular', () => {
    const one = { ...batman, comics: [{ link: 'x', title: 'X' }] };
    const { container } = render(<SeriesView {...props({ data: one })} />);
    expect(container.querySelector('.series-kicker')?.textContent).toBe('1 issues');
  });
});

describe('SeriesView issue list', () => {
  it('numbers rows by position and opens the pressed one with the series context', () => {
    const p = props({ data: { ...batman, title: ' ' } });
    const { container } = render(<SeriesView {...p} />);
    const list = rows(container);
    expect(list.map((row) => row.querySelector('.issue-card-num')?.textContent)).toEqual(['1', '2', '3']);
    expect(list.map((row) => row.querySelector('.issue-card-title')?.textContent)).toEqual([
      'Batman #17',
      'Batman #3',
      'Batman Annual #1',
    ]);
    // A screen reader hears number and title apart, not "1Batman #17".
    const names = ['1, Batman #17', '2, Batman #3', '3, Batman Annual #1'];
    expect(names.map((name) => screen.getByRole('button', { name }))).toEqual(list);
    const chevron = list[0]?.querySelector('.issue-card-chevron');
    expect(chevron?.textContent).toBe('›');
    expect(chevron?.getAttribute('aria-hidden')).toBe('true');

    fireEvent.click(list[1]!.querySelector('.issue-card-title')!);
    expect(p.onOpenIssue).toHaveBeenCalledTimes(1);
    expect(p.onOpenIssue).toHaveBeenCalledWith('batman-003', 'Batman #3', {
      slug: 'category/batman/',
      title: 'Batman (from the card)',
      data: p.data,
    });
  });

  it('ignores presses between rows', () => {
    const p = props();
    const { container } = render(<SeriesView {...p} />);
    fireEvent.click(container.querySelector('.issue-grid')!);
    expect(p.onOpenIssue).not.toHaveBeenCalled();
  });

  it('opens with the handler and title of the latest drawing', () => {
    const first = props();
    const { container, rerender } = render(<SeriesView {...first} />);
    const second = props({ navTitle: 'Renamed', data: { ...batman, title: '' }, onOpenIssue: vi.fn() });
    // Same issue list, new handler and title: the list itself is not redrawn.
    rerender(<SeriesView {...second} />);
    fireEvent.click(rows(container)[0]!);
    expect(first.onOpenIssue).not.toHaveBeenCalled();
    expect(second.onOpenIssue).toHaveBeenCalledWith('batman-017', 'Batman #17', expect.objectContaining({ title: 'Renamed' }));
  });
});

describe('SeriesView long issue lists', () => {
  // The rest arrives a slice per frame: how many frames a second is the machine's business, so the
  // wait is generous (testing-library's default second is not enough on a busy machine).
  const drawn = { timeout: 15000 };
  const long: SeriesDetail = {
    ...batman,
    comics: Array.from({ length: 250 }, (_, i) => ({ link: `batman-${i + 1}`, title: `Batman #${i + 1}` })),
  };

  it('draws a first screenful with the view, then the rest a slice per frame, in order', async () => {
    const p = props({ data: long });
    const { container } = render(<SeriesView {...p} />);
    const first = rows(container).length;
    expect(first).toBeGreaterThanOrEqual(40);
    expect(first).toBeLessThan(250);
    expect(container.querySelector('.series-kicker')?.textContent).toBe('250 issues');
    await waitFor(() => expect(rows(container)).toHaveLength(250), drawn);
    expect(rows(container).map((row) => row.querySelector('.issue-card-num')?.textContent)).toEqual(
      long.comics.map((_, i) => String(i + 1)),
    );
    fireEvent.click(rows(container)[249]!);
    expect(p.onOpenIssue).toHaveBeenCalledWith('batman-250', 'Batman #250', expect.objectContaining({ slug: p.slug }));
  });

  it('replaces the rows when the view shows another series, and stops drawing once closed', async () => {
    const { container, rerender, unmount } = render(<SeriesView {...props({ data: long })} />);
    const other = { ...batman, comics: long.comics.slice(0, 90).map((c) => ({ ...c, title: `Other ${c.title}` })) };
    rerender(<SeriesView {...props({ slug: 'category/other/', data: other })} />);
    await waitFor(() => expect(rows(container)).toHaveLength(90), drawn);
    expect(rows(container)[89]?.textContent).toBe('90 Other Batman #90›');
    await new Promise((done) => setTimeout(done, 100));
    expect(rows(container)).toHaveLength(90);

    const list = container.querySelector('.issue-grid')!;
    rerender(<SeriesView {...props({ data: long })} />);
    unmount();
    await new Promise((done) => setTimeout(done, 100));
    expect(list.children.length).toBeLessThanOrEqual(40);
  });
});

describe('SeriesView save button', () => {
  // The shell's wiring of the save button: the list is replaced through toggleFavourite.
  function Saving({ initial, onSave }: { initial: FavouriteEntry[]; onSave(list: FavouriteEntry[]): void }) {
    const [favs, setFavs] = useState(initial);
    useEffect(() => onSave(favs), [favs, onSave]);
    return (
      <SeriesView
        {...props({ favs, onToggleSave: (entry) => setFavs((list) => toggleFavourite(list, entry)) })}
      />
    );
  }

  it('appends the entry, shows the saved look at once, and removes it on the next press', () => {
    const other: FavouriteEntry = { title: 'Other', link: 'category/other/', tags: [] };
    const saves: FavouriteEntry[][] = [];
    render(<Saving initial={[other]} onSave={(list) => saves.push(list)} />);
    const button = () => screen.getByRole('button', { name: /Save/ });

    expect(button().textContent).toBe('♡ Save series');
    expect(screen.getByRole('button', { name: 'Save series', pressed: false })).toBe(button());
    expect(button().classList.contains('saved')).toBe(false);

    fireEvent.click(button());
    expect(saves.at(-1)).toEqual([
      other,
      { title: 'Batman', link: 'category/batman/', img: batman.coverImage, tags: ['Action', 'Superhero'] },
    ]);
    expect(button().textContent).toBe('♥ Saved to favourites');
    expect(screen.getByRole('button', { name: 'Saved to favourites', pressed: true })).toBe(button());
    expect(button().className).toBe('nav-btn content-action series-save saved');

    fireEvent.click(button());
    expect(saves.at(-1)).toEqual([other]);
    expect(button().textContent).toBe('♡ Save series');
  });

  it('saves without a cover when there is none, under the displayed title', () => {
    const p = props({ data: { ...batman, title: '', coverImage: '', genres: '' } });
    render(<SeriesView {...p} />);
    fireEvent.click(screen.getByRole('button', { name: 'Save series' }));
    const entry = vi.mocked(p.onToggleSave).mock.calls[0]![0];
    expect(entry).toEqual({ title: 'Batman (from the card)', link: 'category/batman/', tags: [] });
    expect(entry).not.toHaveProperty('img');
  });

  it('recognises a series saved under another title by its slug alone', () => {
    const favs = [{ title: 'Old name', link: 'category/batman/', tags: [] }];
    const { rerender } = render(<SeriesView {...props({ favs })} />);
    expect(screen.getByRole('button', { name: 'Saved to favourites', pressed: true })).toBeTruthy();
    rerender(<SeriesView {...props({ favs: [{ ...favs[0]!, link: 'category/Batman/' }] })} />);
    expect(screen.getByRole('button', { name: 'Save series', pressed: false })).toBeTruthy();
  });
});
