// @vitest-environment jsdom
// The series view and the reader driven through the shell's detail actions, inside a stand-in
// for the shell's main area that follows the same rules for what it shows.
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/preact';
import { useEffect, useState } from 'preact/hooks';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ContinueEntry, ContinueUpsert } from '../library/types';
import {
  backFromReader,
  closeDetail,
  openContinueEntry,
  openTarget,
} from './detail-actions';
import { recordRead } from './record-read';
import type { ShellServices } from './services';
import type { TabId } from '../pages/tabs';
import { initialShellState } from './state';
import { createShellStore, type ShellStore } from './store';
import type { PageContent, SeriesDetail, SeriesRef } from '../site/types';
import { ReaderView } from '../views/reader/reader-view';
import { SeriesView } from '../views/series/series-view';

afterEach(cleanup);

// Generous, for busy machines: each wait ends as soon as its condition holds.
const until = (check: () => void) => waitFor(check, { timeout: 5000 });

const issues = Array.from({ length: 12 }, (_, i) => ({
  link: `night-watch-${String(i + 1).padStart(3, '0')}`,
  title: `Night Watch #${i + 1}`,
}));

const nightWatch: SeriesDetail = {
  title: '',
  description: 'Guardians of the dark.',
  genres: 'Horror, Mystery',
  coverImage: 'https://img.example/nw.jpg',
  comics: [...issues, { link: 'night-watch-empty', title: 'Empty' }, { link: 'night-watch-gone', title: 'Gone' }],
};

function fakeSite(parents: Record<string, SeriesRef | null> = {}) {
  const pages: Record<string, PageContent> = {
    'category/night-watch/': { type: 'series', data: nightWatch },
    'night-watch-empty': { type: 'issue', data: { images: [] } },
  };
  for (const issue of issues) pages[issue.link] = { type: 'issue', data: { images: ['a.jpg', 'b.jpg'] } };
  const fetched: string[] = [];
  let stored: ContinueEntry[] = [];
  const upserts: ContinueUpsert[] = [];
  const services = {
    loadPageContent: async (slug: string) => {
      fetched.push(slug);
      const page = pages[slug];
      if (!page) throw new Error(`HTTP 404 Not Found (${slug})`);
      return page;
    },
    resolveParentSeries: vi.fn(async (slug: string) => {
      fetched.push(`${slug} (series lookup)`);
      return parents[slug] ?? null;
    }),
    loadCoverImage: vi.fn(async () => ''),
    upsertContinueEntry: vi.fn(async (input: ContinueUpsert) => {
      upserts.push(input);
      stored = [{ slug: input.slug, title: input.title, updatedAt: `t${upserts.length}` }, ...stored.filter((e) => e.slug !== input.slug)];
    }),
    loadContinueList: vi.fn(async () => stored),
  } as unknown as ShellServices;
  return { services, fetched, upserts };
}

function MainArea({ store, services }: { store: ShellStore; services: ShellServices }) {
  const [state, setState] = useState(store.get());
  useEffect(() => {
    setState(store.get());
    return store.subscribe(setState);
  }, [store]);
  const { detail } = state;
  const back = () => backFromReader(store);
  let view;
  if (detail?.kind === 'reader' && !detail.error && detail.images.length > 0) {
    view = (
      <ReaderView
        title={detail.title}
        images={detail.images}
        slug={detail.slug}
        onBack={back}
        onRecordRead={() => void recordRead(store, services)}
      />
    );
  } else if (detail?.kind === 'reader' && !detail.error) {
    view = (
      <div class="main-scroll">
        <button onClick={back}>← Back</button>
        <p class="muted">No page images found for this issue.</p>
      </div>
    );
  } else if (detail?.kind === 'series') {
    view = (
      <SeriesView
        slug={detail.slug}
        navTitle={detail.title}
        data={detail.data}
        favs={state.favouritesList}
        onBack={() => closeDetail(store)}
        onOpenIssue={(link, title, context) => void openTarget(store, services, link, title, { fromSeries: context })}
        onToggleSave={() => {}}
      />
    );
  } else if (detail?.kind === 'reader') {
    view = (
      <div class="main-scroll">
        <button onClick={back}>← Back</button>
        <p class="error">{detail.error}</p>
      </div>
    );
  } else {
    view = (
      <div data-testid="tab-page">
        {state.activeTab}
        <button onClick={() => void openTarget(store, services, 'category/night-watch/', 'Night Watch (card)')}>
          card
        </button>
      </div>
    );
  }
  return <main>{view}</main>;
}

function setUp(tab: TabId = 'home', parents: Record<string, SeriesRef | null> = {}) {
  const store = createShellStore(initialShellState(0, 'default'));
  store.set({ activeTab: tab });
  const site = fakeSite(parents);
  const utils = render(<MainArea store={store} services={site.services} />);
  return { store, ...site, ...utils };
}

const title = () => screen.getByRole('heading', { level: 1 }).textContent;
const pressRow = async (container: Element, n: number) => {
  fireEvent.click(container.querySelectorAll('.issue-card')[n - 1]!);
  await until(() => expect(container.querySelector('.series-scroll')).toBeNull());
  await until(() => expect(container.querySelector('.reader-root, .main-scroll')).not.toBeNull());
};
const pressBack = () => fireEvent.click(screen.getByRole('button', { name: '← Back' }));

describe('opening a series and reading its issues', () => {
  it.each<TabId>(['home', 'search', 'favourites'])(
    'opens from a %s card, reads an issue and comes back without a fetch',
    async (tab) => {
      const { container, fetched, store } = setUp(tab);
      fireEvent.click(screen.getByRole('button', { name: 'card' }));
      await until(() => expect(title()).toBe('Night Watch (card)'));

      const scroller = container.querySelector<HTMLElement>('.series-scroll')!;
      scroller.scrollTop = 900;
      await pressRow(container, 3);
      expect(title()).toBe('Night Watch #3');
      expect(container.querySelector('.reader-sub')?.textContent).toBe('2 pages · vertical scroll');

      pressBack();
      expect(title()).toBe('Night Watch (card)');
      expect(container.querySelector<HTMLElement>('.series-scroll')?.scrollTop).toBe(0);
      expect(container.querySelectorAll('.issue-card')).toHaveLength(14);
      expect(fetched).toEqual(['category/night-watch/', 'night-watch-003']);

      pressBack();
      expect(screen.getByTestId('tab-page').textContent).toContain(tab);
      expect(store.get().detail).toBeNull();
    },
  );

  it.each([
    ['the empty state', 'night-watch-empty', 13, 'No page images found for this issue.'],
    ['the error state', 'night-watch-gone', 14, 'HTTP 404 Not Found (night-watch-gone)'],
  ])('goes back to the series from %s', async (_, slug, row, text) => {
    const { container, fetched } = setUp();
    fireEvent.click(screen.getByRole('button', { name: 'card' }));
    await until(() => expect(container.querySelector('.series-scroll')).not.toBeNull());
    await pressRow(container, row);
    expect(screen.getByText(text)).toBeTruthy();
    pressBack();
    expect(title()).toBe('Night Watch (card)');
    expect(fetched).toEqual(['category/night-watch/', slug]);
  });

  it('opens a continue entry keyed by an issue as its series, titled by the link', async () => {
    const { container, fetched, store, services } = setUp('home', {
      'night-watch-002': { slug: 'category/night-watch/', title: 'Night Watch Comics' },
    });
    await act(() =>
      openContinueEntry(store, services, { slug: 'night-watch-002', title: 'Night Watch #2', updatedAt: 't' }),
    );
    expect(title()).toBe('Night Watch Comics');
    expect(container.querySelector('.series-kicker')?.textContent).toBe('14 issues');
    expect(fetched).toEqual(['night-watch-002 (series lookup)', 'category/night-watch/']);
  });
});

describe('the reading record from the reader', () => {
  it('records each showing once and again after going back and reopening', async () => {
    const { container, upserts, store } = setUp();
    fireEvent.click(screen.getByRole('button', { name: 'card' }));
    await until(() => expect(container.querySelector('.series-scroll')).not.toBeNull());

    await pressRow(container, 1);
    await until(() => expect(store.get().continueList).toHaveLength(1));
    expect(upserts).toEqual([
      {
        slug: 'category/night-watch/',
        title: 'Night Watch (card)',
        lastIssueTitle: 'Night Watch #1',
        replaceSlug: 'night-watch-001',
      },
    ]);
    // The continue list changing redraws the shell, not a new record.
    await act(() => store.set({ continueList: [...store.get().continueList] }));
    expect(upserts).toHaveLength(1);

    pressBack();
    await pressRow(container, 1);
    await until(() => expect(upserts).toHaveLength(2));
    expect(store.get().continueList[0]?.updatedAt).toBe('t2');
  });
});
