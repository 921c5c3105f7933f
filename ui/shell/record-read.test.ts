import { describe, expect, it, vi } from 'vitest';
import type { ContinueEntry, ContinueUpsert } from '../library/types';
import type { SeriesDetail, SeriesRef } from '../site/types';
import { recordRead } from './record-read';
import type { ShellServices } from './services';
import type { SeriesContext } from '../views/series/series-props';
import { initialShellState, type DetailView } from './state';
import { createShellStore, type ShellStore } from './store';

const batman: SeriesDetail = {
  title: 'Batman',
  description: '',
  genres: '',
  coverImage: '',
  comics: [{ link: 'batman-001', title: 'Batman #1' }],
};

interface LibraryOptions {
  parent?: SeriesRef | null | Error;
  covers?: Record<string, string>;
  failUpsert?: boolean;
}

/**
 * A continue-reading store that keeps its entries in memory with the real list rules
 * (front insertion, removal of both slugs, a cap of five), and a site answering the two lookups.
 */
function fakeLibrary(initial: ContinueEntry[] = [], options: LibraryOptions = {}) {
  let stored = [...initial];
  let clock = 0;
  const calls: string[] = [];
  const upserts: ContinueUpsert[] = [];
  const svc = {
    resolveParentSeries: vi.fn(async (slug: string) => {
      calls.push(`resolve ${slug}`);
      const parent = options.parent ?? null;
      if (parent instanceof Error) throw parent;
      return parent;
    }),
    loadCoverImage: vi.fn(async (slug: string) => {
      calls.push(`cover ${slug}`);
      return options.covers?.[slug] ?? '';
    }),
    upsertContinueEntry: vi.fn(async (input: ContinueUpsert) => {
      calls.push(`upsert ${input.slug}${input.img ? ' +img' : ''}`);
      if (options.failUpsert) throw new Error('storage full');
      upserts.push(input);
      const entry: ContinueEntry = {
        slug: input.slug,
        title: input.title,
        updatedAt: `2026-12-15T12:00:00.${String(++clock).padStart(3, '0')}Z`,
      };
      if (input.img) entry.img = input.img;
      if (input.lastIssueTitle) entry.lastIssueTitle = input.lastIssueTitle;
      stored = [entry, ...stored.filter((e) => e.slug !== input.slug && e.slug !== input.replaceSlug)].slice(0, 5);
    }),
    loadContinueList: vi.fn(async () => {
      calls.push('load');
      return [...stored];
    }),
  } satisfies Partial<ShellServices>;
  return { services: svc as unknown as ShellServices, calls, upserts, stored: () => stored };
}

function storeWith(detail: DetailView | null): ShellStore {
  const store = createShellStore(initialShellState(0, 'default'));
  store.set({ detail });
  return store;
}

function reader(slug: string, title: string, seriesContext?: SeriesContext): DetailView {
  const view: DetailView = { kind: 'reader', slug, title, images: ['p1.jpg'] };
  if (seriesContext) view.seriesContext = seriesContext;
  return view;
}

describe('recordRead', () => {
  it('keys an issue opened from a series by the series, replacing an entry keyed by the issue', async () => {
    const older: ContinueEntry[] = [
      { slug: 'other', title: 'Other', updatedAt: '2026-01-01T00:00:00.000Z' },
      { slug: 'batman-001', title: 'Batman #1', updatedAt: '2026-01-01T00:00:00.000Z' },
    ];
    const lib = fakeLibrary(older, { covers: { 'category/batman/': 'https://img.example/b.jpg' } });
    const store = storeWith(
      reader('batman-001', 'Batman #1', { slug: 'category/batman/', title: '  Batman  ', data: batman }),
    );
    await recordRead(store, lib.services);

    expect(lib.calls).toEqual([
      'upsert category/batman/',
      'load',
      'cover category/batman/',
      'upsert category/batman/ +img',
      'load',
    ]);
    const first = { slug: 'category/batman/', title: 'Batman', lastIssueTitle: 'Batman #1', replaceSlug: 'batman-001' };
    expect(lib.upserts).toEqual([first, { ...first, img: 'https://img.example/b.jpg' }]);
    expect(store.get().continueList.map((e) => e.slug)).toEqual(['category/batman/', 'other']);
    expect(store.get().continueList[0]).toMatchObject({ img: 'https://img.example/b.jpg' });
  });

  it('shows the entry without a cover before the cover lookup answers', async () => {
    const lib = fakeLibrary([
      { slug: 'category/batman/', title: 'Batman', updatedAt: 'then', img: 'https://img.example/old.jpg' },
    ]);
    let releaseCover!: (url: string) => void;
    lib.services.loadCoverImage = (slug) => {
      lib.calls.push(`cover ${slug}`);
      return new Promise((resolve) => (releaseCover = resolve));
    };
    const store = storeWith(reader('batman-001', 'Batman #1', { slug: 'category/batman/', title: 'Batman', data: batman }));
    const recording = recordRead(store, lib.services);
    await vi.waitFor(() => expect(lib.calls).toContain('cover category/batman/'));
    expect(store.get().continueList).toEqual([
      { slug: 'category/batman/', title: 'Batman', updatedAt: expect.any(String), lastIssueTitle: 'Batman #1' },
    ]);
    releaseCover('https://img.example/new.jpg');
    await recording;
    expect(store.get().continueList[0]?.img).toBe('https://img.example/new.jpg');
  });

  it.each<[string, SeriesContext | undefined, SeriesRef | null, ContinueUpsert, string]>([
    [
      'a series context with a blank title takes the issue title',
      { slug: 'category/batman/', title: '   ', data: batman },
      null,
      { slug: 'category/batman/', title: 'Batman #1', lastIssueTitle: 'Batman #1', replaceSlug: 'batman-001' },
      'category/batman/',
    ],
    [
      'no context: the series the issue page links to',
      undefined,
      { slug: 'category/batman-v1/', title: 'Batman Vol. 1' },
      { slug: 'category/batman-v1/', title: 'Batman Vol. 1', lastIssueTitle: 'Batman #1', replaceSlug: 'batman-001' },
      'category/batman-v1/',
    ],
    [
      'no series found: keyed by the issue, cover from the issue page',
      undefined,
      null,
      { slug: 'batman-001', title: 'Batman #1', lastIssueTitle: 'Batman #1' },
      'batman-001',
    ],
    [
      'a context that is not a series page is looked up instead',
      { slug: 'weird-slug', title: 'Weird', data: batman },
      null,
      { slug: 'batman-001', title: 'Batman #1', lastIssueTitle: 'Batman #1' },
      'batman-001',
    ],
  ])('%s', async (_, context, parent, expected, coverPage) => {
    const lib = fakeLibrary([], { parent, covers: { [coverPage]: 'https://img.example/c.jpg' } });
    const store = storeWith(reader('batman-001', 'Batman #1', context));
    await recordRead(store, lib.services);
    expect(lib.upserts).toEqual([expected, { ...expected, img: 'https://img.example/c.jpg' }]);
    expect(lib.services.loadCoverImage).toHaveBeenCalledWith(coverPage);
    expect(lib.services.resolveParentSeries).toHaveBeenCalledTimes(
      context?.slug.startsWith('category/') ? 0 : 1,
    );
  });

  it('leaves the cover out when none is found, even if the entry had one', async () => {
    const lib = fakeLibrary([
      { slug: 'category/batman/', title: 'Batman', updatedAt: 'then', img: 'https://img.example/old.jpg' },
    ]);
    const store = storeWith(reader('batman-001', 'Batman #1', { slug: 'category/batman/', title: 'Batman', data: batman }));
    await recordRead(store, lib.services);
    expect(lib.upserts).toHaveLength(1);
    expect(lib.calls.at(-1)).toBe('cover category/batman/');
    expect(store.get().continueList[0]).not.toHaveProperty('img');
  });

  it('records nothing when the issue page cannot be fetched for the series lookup', async () => {
    const older: ContinueEntry[] = [{ slug: 'other', title: 'Other', updatedAt: 'then' }];
    const lib = fakeLibrary(older, { parent: new Error('HTTP 502') });
    const store = storeWith(reader('batman-001', 'Batman #1'));
    await expect(recordRead(store, lib.services)).resolves.toBeUndefined();
    expect(lib.calls).toEqual(['resolve batman-001']);
    expect(lib.stored()).toEqual(older);
    expect(store.get().continueList).toEqual([]);
  });

  it('abandons the record quietly when the first write fails', async () => {
    const lib = fakeLibrary([], { failUpsert: true, covers: { 'category/batman/': 'c.jpg' } });
    const store = storeWith(reader('batman-001', 'Batman #1', { slug: 'category/batman/', title: 'Batman', data: batman }));
    await expect(recordRead(store, lib.services)).resolves.toBeUndefined();
    expect(lib.calls).toEqual(['upsert category/batman/']);
  });

  it('does nothing without a reader view', async () => {
    for (const detail of [null, { kind: 'series', slug: 'category/batman/', title: 'Batman', data: batman } as const]) {
      const lib = fakeLibrary();
      await recordRead(storeWith(detail), lib.services);
      expect(lib.calls).toEqual([]);
    }
  });

  it('reads the view current when called and finishes after the reader has gone', async () => {
    const lib = fakeLibrary([], { parent: { slug: 'category/batman/', title: 'Batman' } });
    const store = storeWith(reader('batman-001', 'Batman #1'));
    const recording = recordRead(store, lib.services);
    store.set({ detail: reader('batman-002', 'Batman #2') });
    store.set({ detail: null, activeTab: 'search' });
    await recording;
    expect(lib.upserts[0]).toMatchObject({ lastIssueTitle: 'Batman #1', replaceSlug: 'batman-001' });
    expect(store.get().continueList.map((e) => e.slug)).toEqual(['category/batman/']);
  });
});
