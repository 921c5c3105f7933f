// @vitest-environment jsdom
// Requests that end late, as a stalled one does once its limit has passed, through the whole
// shell: each screen shows the message where its content would be, nothing stays busy, and what
// the user does next works as on a fresh start, with no late outcome drawn over it.
import { act, cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ContinueEntry } from '../library/types';
import { catalogueLoadingText } from '../pages/home/home-page';
import type { CatalogueRow, PageContent, SearchHit, SeriesDetail, SeriesRef } from '../site/types';
import { AppShell } from './app-shell';
import { deferred, fakeServices, framesOnNextTask, settle, type Deferred } from './testing';
import { initialShellState } from './state';
import { createShellStore } from './store';

beforeEach(framesOnNextTask);
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const stalled = () => new Error('timeout of 30000ms exceeded');

const saga: SeriesDetail = {
  title: 'Saga',
  description: '',
  genres: '',
  coverImage: '',
  comics: [{ link: 'saga-3/', title: 'Saga #3' }],
};
const rows: CatalogueRow[] = [
  { title: 'Saga', seriesSlug: 'category/saga/', coverImageUrl: 'https://img.example/saga.jpg' },
  { title: 'Lazarus', seriesSlug: 'category/lazarus/', coverImageUrl: 'https://img.example/lazarus.jpg' },
];
const hits: SearchHit[] = [{ link: 'category/saga/', title: 'Saga' }];

/** The site's requests, each held until the test answers it. */
function heldSite(continueList: ContinueEntry[] = []) {
  const held = {
    catalogue: [] as Deferred<CatalogueRow[]>[],
    search: [] as Deferred<SearchHit[]>[],
    pages: [] as { slug: string; d: Deferred<PageContent> }[],
    lookups: [] as Deferred<SeriesRef | null>[],
  };
  const hold = <T,>(list: Deferred<T>[]) => {
    const d = deferred<T>();
    list.push(d);
    return d.promise;
  };
  const services = fakeServices(
    {
      loadLatestCatalogue: vi.fn(() => hold(held.catalogue)),
      searchCatalogue: vi.fn(() => hold(held.search)),
      loadPageContent: vi.fn((slug: string) => {
        const d = deferred<PageContent>();
        held.pages.push({ slug, d });
        return d.promise;
      }),
      resolveParentSeries: vi.fn(() => hold(held.lookups)),
      loadContinueList: vi.fn(() => Promise.resolve(continueList)),
    },
    'quiet',
  );
  return { held, services };
}

async function mount(continueList: ContinueEntry[] = []) {
  const { held, services } = heldSite(continueList);
  const store = createShellStore(initialShellState(0, 'default'));
  const view = render(<AppShell store={store} services={services} />);
  await act(settle);
  const $ = (selector: string) => view.container.querySelector<HTMLElement>(selector);
  const text = (selector: string) => $(selector)?.textContent ?? null;
  const press = async (element: HTMLElement | null | undefined) => {
    expect(element).toBeTruthy();
    await act(async () => {
      fireEvent.click(element!);
      await settle();
    });
  };
  const answer = async (work: () => void) => {
    await act(async () => {
      work();
      await settle();
    });
  };
  const nav = (label: string) =>
    [...view.container.querySelectorAll<HTMLElement>('.shell-nav-item')].find((item) => item.textContent === label);
  const card = (title: string) =>
    [...view.container.querySelectorAll<HTMLElement>('.shell-comic-card')].find((c) => c.textContent?.includes(title));
  const overlay = () => $('.app-busy-overlay');
  return { store, services, held, $, text, press, answer, nav, card, overlay };
}

describe('a request that ends late with the stall message', () => {
  it('Home: the loading line gives way to the message, and the next visit loads afresh', async () => {
    const app = await mount();
    expect(app.text('.shell-catalog-status')).toBe(catalogueLoadingText);
    await app.answer(() => app.held.catalogue[0]!.reject(stalled()));
    expect(app.text('.shell-home .error')).toBe('timeout of 30000ms exceeded');
    expect(app.$('.shell-catalog-status')).toBeNull();

    await app.press(app.nav('Search'));
    await app.press(app.nav('Home'));
    expect(app.held.catalogue).toHaveLength(2);
    expect(app.$('.shell-home .error')).toBeNull();
    expect(app.text('.shell-catalog-status')).toBe(catalogueLoadingText);
    await app.answer(() => app.held.catalogue[1]!.resolve(rows));
    expect(app.card('Lazarus')).toBeTruthy();
    expect(app.$('.shell-catalog-status')).toBeNull();
  });

  it('Search: the message shows under the count, the button works again, and the next search shows its hits', async () => {
    const app = await mount();
    await app.press(app.nav('Search'));
    const input = app.$('.shell-search-input') as HTMLInputElement;
    await act(() => void fireEvent.input(input, { target: { value: 'saga' } }));
    const button = () => app.$('.shell-search-btn') as HTMLButtonElement;
    await app.press(button());
    expect(button().disabled).toBe(true);
    await app.answer(() => app.held.search[0]!.reject(stalled()));
    expect(app.text('.shell-page-content .error')).toBe('timeout of 30000ms exceeded');
    expect(button().disabled).toBe(false);
    expect(button().textContent).toBe('Search');
    expect(app.store.get().searchBusy).toBe(false);

    await app.press(button());
    expect(app.held.search).toHaveLength(2);
    expect(app.$('.shell-page-content .error')).toBeNull();
    await app.answer(() => app.held.search[1]!.resolve(hits));
    expect(app.card('Saga')).toBeTruthy();
    expect(button().disabled).toBe(false);
  });

  it('a series: the message shows in the error state without the overlay, and opening again works', async () => {
    const app = await mount();
    await app.answer(() => app.held.catalogue[0]!.resolve(rows));
    await app.press(app.card('Saga'));
    expect(app.overlay()).not.toBeNull();
    await app.answer(() => app.held.pages[0]!.d.reject(stalled()));
    expect(app.text('.main-scroll .error')).toBe('timeout of 30000ms exceeded');
    expect(app.overlay()).toBeNull();

    await app.press(app.$('.shell-state-back'));
    await app.press(app.card('Saga'));
    await app.answer(() => app.held.pages[1]!.d.resolve({ type: 'series', data: saga }));
    expect(app.text('.series-title')).toBe('Saga');
    expect(app.overlay()).toBeNull();
  });

  it("an issue: the message shows in the reader's error state, whose back returns to the series", async () => {
    const app = await mount();
    await app.answer(() => app.held.catalogue[0]!.resolve(rows));
    await app.press(app.card('Saga'));
    await app.answer(() => app.held.pages[0]!.d.resolve({ type: 'series', data: saga }));
    await app.press(app.$('.issue-card'));
    expect(app.held.pages.map((p) => p.slug)).toEqual(['category/saga/', 'saga-3/']);
    await app.answer(() => app.held.pages[1]!.d.reject(stalled()));
    expect(app.text('.main-scroll .error')).toBe('timeout of 30000ms exceeded');
    expect(app.overlay()).toBeNull();
    await app.press(app.$('.shell-state-back'));
    expect(app.text('.series-title')).toBe('Saga');
    expect(app.held.pages).toHaveLength(2);
  });

  it.each<[string, (page: Deferred<PageContent>) => void]>([
    ['fails', (page) => page.reject(stalled())],
    ['succeeds', (page) => page.resolve({ type: 'series', data: saga })],
  ])('a tab chosen while a view loads drops the overlay, and the load that then %s opens nothing', async (_name, end) => {
    const app = await mount();
    await app.answer(() => app.held.catalogue[0]!.resolve(rows));
    await app.press(app.card('Saga'));
    expect(app.overlay()).not.toBeNull();
    await app.press(app.nav('Search'));
    expect(app.overlay()).toBeNull();
    expect(app.$('.shell-search-input')).not.toBeNull();

    await app.answer(() => end(app.held.pages[0]!.d));
    expect(app.store.get()).toMatchObject({ activeTab: 'search', detail: null, busy: false });
    expect(app.$('.shell-search-input')).not.toBeNull();
    expect(app.$('.main-scroll .error')).toBeNull();
  });

  it('a continue entry whose series lookup answers late opens nothing over what was opened since', async () => {
    const entry: ContinueEntry = { slug: 'saga-3/', title: 'Saga #3', updatedAt: '2026-12-15T10:00:00.000Z' };
    const app = await mount([entry]);
    await app.answer(() => app.held.catalogue[0]!.resolve(rows));
    await app.press(app.card('Saga #3'));
    expect(app.held.lookups).toHaveLength(1);
    await app.press(app.card('Lazarus'));
    await app.answer(() => app.held.pages[0]!.d.resolve({ type: 'series', data: { ...saga, title: 'Lazarus' } }));
    expect(app.text('.series-title')).toBe('Lazarus');

    await app.answer(() => app.held.lookups[0]!.resolve({ slug: 'category/saga/', title: 'Saga' }));
    expect(app.held.pages).toHaveLength(1);
    expect(app.text('.series-title')).toBe('Lazarus');
    expect(app.overlay()).toBeNull();
  });

  it('a continue entry pressed while a view loads takes its place: the overlay goes and the older load opens nothing', async () => {
    const entry: ContinueEntry = { slug: 'saga-3/', title: 'Saga #3', updatedAt: '2026-12-15T10:00:00.000Z' };
    const app = await mount([entry]);
    await app.answer(() => app.held.catalogue[0]!.resolve(rows));
    await app.press(app.card('Lazarus'));
    expect(app.overlay()).not.toBeNull();
    await app.press(app.card('Saga #3'));
    expect(app.overlay()).toBeNull();
    await app.answer(() => app.held.pages[0]!.d.reject(stalled()));
    expect(app.$('.main-scroll .error')).toBeNull();

    await app.answer(() => app.held.lookups[0]!.resolve({ slug: 'category/saga/', title: 'Saga' }));
    expect(app.held.pages.map((p) => p.slug)).toEqual(['category/lazarus/', 'category/saga/']);
    await app.answer(() => app.held.pages[1]!.d.resolve({ type: 'series', data: saga }));
    expect(app.text('.series-title')).toBe('Saga');
  });
});
