// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ComicCard, LinkCard } from './comic-card';

afterEach(cleanup);

describe('ComicCard: what is seen and what is heard', () => {
  const cases: {
    name: string;
    card: { badge: 'series' | 'issue'; title: string; meta?: string[]; tags?: string[] };
    shown: { meta: string | null; tags: string[] };
    description: string;
  }[] = [
    {
      name: 'a catalogue card: badge, meta parts and genres, in the order shown',
      card: {
        badge: 'series',
        title: 'Distant Legion (1999)',
        meta: ['Blue Ox', 'Distant Legion 007 (1999)', '7 Issues'],
        tags: ['Adventure', 'Thriller', 'Superhero'],
      },
      shown: { meta: 'Blue Ox · Distant Legion 007 (1999) · 7 Issues', tags: ['Adventure', 'Thriller', 'Superhero'] },
      description: 'Series, Blue Ox, Distant Legion 007 (1999), 7 Issues, Adventure, Thriller, Superhero',
    },
    {
      name: 'nothing known: the dash is shown, not said',
      card: { badge: 'series', title: 'Quiet Harbor', meta: [] },
      shown: { meta: '—', tags: [] },
      description: 'Series',
    },
    {
      name: 'an issue without a meta line or tags',
      card: { badge: 'issue', title: 'Quiet Harbor 002' },
      shown: { meta: null, tags: [] },
      description: 'Issue',
    },
    {
      name: 'a continue card',
      card: { badge: 'series', title: 'Saga', meta: ['Saga #4', 'Continue reading', 'Image'] },
      shown: { meta: 'Saga #4 · Continue reading · Image', tags: [] },
      description: 'Series, Saga #4, Continue reading, Image',
    },
  ];

  it.each(cases)('$name', ({ card, shown, description }) => {
    const onPress = vi.fn();
    const { container } = render(<ComicCard cover={<img src="c.jpg" alt="" />} focusKey="k" onPress={onPress} {...card} />);
    // Named by its title alone, the rest as its description.
    const button = screen.getByRole('button', { name: card.title, description });
    expect(container.querySelector('.shell-comic-title')?.textContent).toBe(card.title);
    expect(container.querySelector('.shell-comic-meta')?.textContent ?? null).toBe(shown.meta);
    expect([...container.querySelectorAll('.shell-tag')].map((tag) => tag.textContent)).toEqual(shown.tags);
    expect(container.querySelector('.shell-badge')?.textContent).toBe(card.badge === 'series' ? 'Series' : 'Issue');
    fireEvent.click(button);
    expect(onPress).toHaveBeenCalledTimes(1);
  });

  it('gives every card on a page its own name and description', () => {
    render(
      <>
        <ComicCard cover={null} badge="series" title="One" meta={['A']} focusKey="1" onPress={() => {}} />
        <ComicCard cover={null} badge="issue" title="Two" meta={['B']} focusKey="2" onPress={() => {}} />
      </>,
    );
    expect(screen.getByRole('button', { name: 'One', description: 'Series, A' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Two', description: 'Issue, B' })).toBeTruthy();
  });
});

describe('LinkCard', () => {
  it('is named by its title and described by its kind and tags', () => {
    const onOpen = vi.fn();
    render(
      <>
        <LinkCard link="category/saga/" title="Saga" fallback="f" tags={['Drama', 'Sci-Fi']} focusKey="a" onOpen={onOpen} />
        <LinkCard link="saga-004/" title="Saga #4" fallback="f" focusKey="b" onOpen={onOpen} />
      </>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Saga', description: 'Series, Drama, Sci-Fi' }));
    fireEvent.click(screen.getByRole('button', { name: 'Saga #4', description: 'Issue' }));
    expect(onOpen.mock.calls).toEqual([
      ['category/saga/', 'Saga'],
      ['saga-004/', 'Saga #4'],
    ]);
  });
});
