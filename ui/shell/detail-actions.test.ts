import { describe, expect, it, vi } from 'vitest';
import type { ContinueEntry } from '../library/types';
import type { PageContent, SeriesDetail, SeriesRef } from '../site/types';
import { backFromReader, closeDetail, openContinueEntry, openTarget } from './detail-actions';
import type { SeriesContext } from '../views/series/series-props';
import { initialShellState } from './state';
import { createShellStore, type ShellStore } from './store';
import { deferred, fakeServices } from './testing';

const batman: SeriesDetail = {
  title: 'Batman',
  description: 'The dark knight.',
  genres: 'Action, Superhero',
  coverImage: 'https://img.example/batman.jpg',
  comics: [
    { link: 'batman-001', title: 'Batman #1' },
    { link: 'batman-002', title: 'Batman #2' },
  ],
};

function newStore(): ShellStore {
  return createShellStore(initialShellState(0, 'default'));
}

/** A site with one series and its issues; every page fetch is counted. */
function fakeSite(pages: Record<string, PageContent | Error>) {
  const fetched: string[] = [];
  const loadPageContent = vi.fn(async (slug: string) => {
    fetched.push(slug);
    const page = pages[slug];
    if (page === undefined) throw new Error(`HTTP 404 for ${slug}`);
    if (page instanceof Error) throw page;
    return page;
  });
  return { fetched, loadPageContent };
}

const site = {
  'category/batman/': { type: 'series', data: batman },
  'batman-001': { type: 'issue', data: { images: ['p1.jpg', 'p2.jpg'] } },
  'batman-002': { type: 'issue', data: { images: [] } },
} satisfies Record<string, PageContent>;

describe('openTarget', () => {
  it('shows the busy overlay with no view while loading, then the series view', async () => {
    const store = newStore();
    store.set({ detail: { kind: 'reader', slug: 'old', title: 'Old', images: ['x'] } });
    const page = deferred<PageContent>();
    const opening = openTarget(
      store,
      fakeServices({ loadPageContent: () => page.promise }),
      'category/batman/',
      'Batman (card)',
    );
    expect(store.get()).toMatchObject({ busy: true, detail: null });
    page.resolve({ type: 'series', data: batman });
    await opening;
    expect(store.get().busy).toBe(false);
    expect(store.get().detail).toEqual({
      kind: 'series',
      slug: 'category/batman/',
      title: 'Batman (card)',
      data: batman,
    });
  });

  it('opens an issue in the reader, keeping the series it came from', async () => {
    const store = newStore();
    const { loadPageContent } = fakeSite(site);
    const context: SeriesContext = { slug: 'category/batman/', title: 'Batman', data: batman };
    await openTarget(store, fakeServices({ loadPageContent }), 'batman-001', 'Batman #1', {
      fromSeries: context,
    });
    expect(store.get().detail).toEqual({
      kind: 'reader',
      slug: 'batman-001',
      title: 'Batman #1',
      images: ['p1.jpg', 'p2.jpg'],
      seriesContext: context,
    });
    await openTarget(store, fakeServices({ loadPageContent }), 'batman-002', 'Batman #2');
    expect(store.get().detail).toEqual({ kind: 'reader', slug: 'batman-002', title: 'Batman #2', images: [] });
  });

  it.each([
    ['an Error', new Error('HTTP 503 Service Unavailable'), 'HTTP 503 Service Unavailable'],
    ['a plain value', 'connection dropped', 'connection dropped'],
  ])('turns a failure (%s) into the reader error state, for series slugs too', async (_, failure, text) => {
    const store = newStore();
    await openTarget(
      store,
      fakeServices({ loadPageContent: () => Promise.reject(failure) }),
      'category/batman/',
      'Batman',
    );
    expect(store.get().busy).toBe(false);
    expect(store.get().detail).toEqual({
      kind: 'reader',
      slug: 'category/batman/',
      title: 'Batman',
      images: [],
      error: text,
    });
  });

  it('lets the most recent call win and keeps the overlay until it ends', async () => {
    const store = newStore();
    const first = deferred<PageContent>();
    const second = deferred<PageContent>();
    const loads: Record<string, Promise<PageContent>> = {
      'category/first/': first.promise,
      'category/second/': second.promise,
    };
    const svc = fakeServices({ loadPageContent: (slug) => loads[slug]! });
    const a = openTarget(store, svc, 'category/first/', 'First');
    const b = openTarget(store, svc, 'category/second/', 'Second');

    second.resolve({ type: 'series', data: { ...batman, title: 'Second' } });
    await b;
    expect(store.get()).toMatchObject({ busy: false, detail: { slug: 'category/second/' } });

    first.resolve({ type: 'series', data: { ...batman, title: 'First' } });
    await a;
    expect(store.get()).toMatchObject({ busy: false, detail: { slug: 'category/second/' } });
  });

  it('drops an older load that ends first, leaving the overlay up', async () => {
    const store = newStore();
    const first = deferred<PageContent>();
    const second = deferred<PageContent>();
    const queue = [first.promise, second.promise];
    const svc = fakeServices({ loadPageContent: () => queue.shift()! });
    const a = openTarget(store, svc, 'issue-a', 'A');
    const b = openTarget(store, svc, 'issue-b', 'B');

    first.reject(new Error('too late to matter'));
    await a;
    expect(store.get()).toMatchObject({ busy: true, detail: null });

    second.resolve({ type: 'issue', data: { images: ['b1.jpg'] } });
    await b;
    expect(store.get()).toMatchObject({ busy: false, detail: { slug: 'issue-b', images: ['b1.jpg'] } });
  });

  it('keeps loads of different shells apart', async () => {
    const one = newStore();
    const two = newStore();
    const { loadPageContent } = fakeSite(site);
    const pending = deferred<PageContent>();
    const slow = openTarget(one, fakeServices({ loadPageContent: () => pending.promise }), 'issue-x', 'X');
    await openTarget(two, fakeServices({ loadPageContent }), 'batman-001', 'Batman #1');
    pending.resolve({ type: 'issue', data: { images: ['x.jpg'] } });
    await slow;
    expect(one.get().detail).toMatchObject({ slug: 'issue-x' });
    expect(two.get().detail).toMatchObject({ slug: 'batman-001' });
  });

  it('opens over the tab chosen while it loaded', async () => {
    // openTarget itself has no tab guard: selectTab supersedes a running load (late-failure-flow).
    const store = newStore();
    const page = deferred<PageContent>();
    const opening = openTarget(store, fakeServices({ loadPageContent: () => page.promise }), 'batman-001', 'B1');
    store.set({ activeTab: 'favourites', detail: null });
    page.resolve({ type: 'issue', data: { images: ['p1.jpg'] } });
    await opening;
    expect(store.get()).toMatchObject({ activeTab: 'favourites', detail: { kind: 'reader' } });
  });
});

describe('leaving a detail view', () => {
  it('goes back from an issue to its series without fetching, from every reader state', async () => {
    const cases: Record<string, PageContent | Error> = {
      ...site,
      'batman-003': new Error('HTTP 500'),
    };
    for (const issue of ['batman-001', 'batman-002', 'batman-003']) {
      const store = newStore();
      const { fetched, loadPageContent } = fakeSite(cases);
      const svc = fakeServices({ loadPageContent });
      await openTarget(store, svc, 'category/batman/', 'Batman (card)');
      const context: SeriesContext = { slug: 'category/batman/', title: 'Batman', data: batman };
      await openTarget(store, svc, issue, issue, { fromSeries: context });
      expect(store.get().detail?.kind).toBe('reader');

      backFromReader(store);
      expect(store.get().detail).toEqual({
        kind: 'series',
        slug: 'category/batman/',
        title: 'Batman',
        data: batman,
      });
      expect(fetched).toEqual(['category/batman/', issue]);
    }
  });

  it('goes back to the tab page from an issue opened elsewhere and from a failed series', async () => {
    for (const slug of ['batman-001', 'category/missing/']) {
      const store = newStore();
      store.set({ activeTab: 'search' });
      await openTarget(store, fakeServices(fakeSite(site)), slug, 'x');
      expect(store.get().detail?.kind).toBe('reader');
      backFromReader(store);
      expect(store.get()).toMatchObject({ detail: null, activeTab: 'search' });
    }
  });

  it('closes a series view, and back from a series view also closes it', () => {
    const store = newStore();
    const series = { kind: 'series', slug: 'category/batman/', title: 'Batman', data: batman } as const;
    store.set({ detail: series });
    backFromReader(store);
    expect(store.get().detail).toBeNull();
    store.set({ detail: series });
    closeDetail(store);
    expect(store.get().detail).toBeNull();
  });
});

describe('openContinueEntry', () => {
  const entry = (slug: string, title: string): ContinueEntry => ({
    slug,
    title,
    updatedAt: '2026-12-15T10:00:00.000Z',
  });

  it('opens a series entry directly, without a series lookup', async () => {
    const store = newStore();
    const resolveParentSeries = vi.fn();
    const { fetched, loadPageContent } = fakeSite(site);
    await openContinueEntry(
      store,
      fakeServices({ loadPageContent, resolveParentSeries }),
      entry('category/batman/', 'Batman'),
    );
    expect(resolveParentSeries).not.toHaveBeenCalled();
    expect(fetched).toEqual(['category/batman/']);
    expect(store.get().detail).toMatchObject({ kind: 'series', title: 'Batman' });
  });

  it.each<[string, SeriesRef | null, string, string]>([
    ['links to a series', { slug: 'category/batman/', title: 'Batman Comics' }, 'category/batman/', 'Batman Comics'],
    ['links to no series', null, 'batman-001', 'Batman #1'],
    ['yields a non-series slug', { slug: 'batman-002', title: 'Odd' }, 'batman-001', 'Batman #1'],
  ])('opens an issue entry whose page %s', async (_, found, slug, title) => {
    const store = newStore();
    const lookup = deferred<SeriesRef | null>();
    const { loadPageContent } = fakeSite(site);
    const opening = openContinueEntry(
      store,
      fakeServices({ loadPageContent, resolveParentSeries: () => lookup.promise }),
      entry('batman-001', 'Batman #1'),
    );
    expect(store.get().busy).toBe(false);
    lookup.resolve(found);
    await opening;
    expect(store.get().detail).toMatchObject({ slug, title });
  });

  it('does nothing at all when the lookup fails', async () => {
    const store = newStore();
    const loadPageContent = vi.fn();
    const before = store.get();
    await openContinueEntry(
      store,
      fakeServices({ loadPageContent, resolveParentSeries: () => Promise.reject(new Error('offline')) }),
      entry('batman-001', 'Batman #1'),
    );
    expect(loadPageContent).not.toHaveBeenCalled();
    expect(store.get()).toBe(before);
  });
});
