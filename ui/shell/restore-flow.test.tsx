// @vitest-environment jsdom
// The shell after its page was loaded again when the web process ended: the user lands where the
// host's kept place says, is told once, and from then on the host is kept told of the place.
import { act, cleanup, fireEvent, render, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PageContent, SeriesDetail } from '../site/types';
import { pageReloadedText } from './announcements';
import { AppShell } from './app-shell';
import type { Place } from './place';
import type { ShellServices } from './services';
import { fakeServices, framesOnNextTask, settle } from './testing';
import { initialShellState } from './state';
import { createShellStore } from './store';

beforeEach(framesOnNextTask);
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const saga: SeriesDetail = {
  title: 'Saga',
  description: '',
  genres: '',
  coverImage: '',
  comics: Array.from({ length: 6 }, (_, i) => ({ link: `saga-${i + 1}/`, title: `Saga #${i + 1}` })),
};

function pages(slug: string): Promise<PageContent> {
  if (slug === 'category/saga/') return Promise.resolve({ type: 'series', data: saga });
  if (slug === 'saga-3/') return Promise.resolve({ type: 'issue', data: { images: Array.from({ length: 8 }, (_, i) => `p${i}.jpg`) } });
  return Promise.reject(new Error('HTTP 404 Not Found'));
}

async function mount(overrides: Partial<ShellServices>) {
  const store = createShellStore(initialShellState(0, 'default'));
  const services = fakeServices({ loadPageContent: vi.fn(pages), ...overrides }, 'quiet');
  const view = render(<AppShell store={store} services={services} />);
  await act(settle);
  const $ = (selector: string) => view.container.querySelector<HTMLElement>(selector);
  const said = () => $('[role="status"]')!.textContent!.trim();
  /** The places handed to the host so far, read back. */
  const kept = () => vi.mocked(services.keepPlace).mock.calls.map(([text]) => JSON.parse(text) as Place);
  return { store, services, $, said, kept };
}

const inReader: Place = {
  tab: 'favourites',
  query: '',
  searched: false,
  view: {
    kind: 'reader',
    slug: 'saga-3/',
    title: 'Saga #3',
    position: { page: 4, within: 0.5 },
    series: { slug: 'category/saga/', title: 'Saga' },
  },
};

describe('coming back after the page was loaded again', () => {
  it('opens the reader at the kept page, with its series behind "← Back", and says so once', async () => {
    const { store, $, said } = await mount({ takePlace: vi.fn(() => Promise.resolve(JSON.stringify(inReader))) });
    await waitFor(() => expect(store.get().pageReloaded).toBe(true));
    const detail = store.get().detail;
    expect(store.get().activeTab).toBe('favourites');
    expect(detail).toMatchObject({ kind: 'reader', slug: 'saga-3/', startAt: { page: 4, within: 0.5 } });
    expect(detail?.kind === 'reader' && detail.seriesContext?.data).toEqual(saga);
    expect($('.reader-title')?.textContent).toBe('Saga #3');
    expect(said()).toBe(pageReloadedText);

    await act(async () => {
      fireEvent.click($('.reader-back')!);
      await settle();
    });
    expect($('h1.series-title')?.textContent).toBe('Saga');
  });

  it('lands on the tab with its search run again when no view was open', async () => {
    const searchCatalogue = vi.fn(() => Promise.resolve([{ link: 'category/saga/', title: 'Saga' }]));
    const place: Place = { tab: 'search', query: 'saga', searched: true };
    const { store, said } = await mount({ takePlace: vi.fn(() => Promise.resolve(JSON.stringify(place))), searchCatalogue });
    await waitFor(() => expect(store.get().pageReloaded).toBe(true));
    expect(store.get()).toMatchObject({ activeTab: 'search', searchQuery: 'saga', detail: null });
    expect(searchCatalogue).toHaveBeenCalledWith('saga');
    expect(said()).toBe(pageReloadedText);
  });

  it('still says the page was reloaded when the kept place cannot be read, and stays on Home', async () => {
    const { store, said } = await mount({ takePlace: vi.fn(() => Promise.resolve('{"tab":')) });
    await waitFor(() => expect(store.get().pageReloaded).toBe(true));
    expect(store.get()).toMatchObject({ activeTab: 'home', detail: null });
    expect(said()).toBe(pageReloadedText);
  });
});

describe('keeping the host told', () => {
  it('opens Home on a normal start, says nothing of a reload, and hands over each new place', async () => {
    const row = { title: 'Saga', seriesSlug: 'category/saga/', coverImageUrl: 'https://img.example/saga.jpg' };
    const { store, $, said, kept } = await mount({ loadLatestCatalogue: vi.fn(() => Promise.resolve([row])) });
    await waitFor(() => expect(kept().at(-1)).toEqual({ tab: 'home', query: '', searched: false }));
    expect(store.get().pageReloaded).toBe(false);
    expect(said()).not.toBe(pageReloadedText);

    await act(async () => {
      fireEvent.click($('.shell-comic-card')!);
      await settle();
    });
    await waitFor(() =>
      expect(kept().at(-1)).toEqual({
        tab: 'home',
        query: '',
        searched: false,
        view: { kind: 'series', slug: 'category/saga/', title: 'Saga' },
      }),
    );
  });

  it('does not overwrite the kept place before the user is back at it', async () => {
    let hand: (text: string) => void = () => {};
    const { services, kept } = await mount({ takePlace: vi.fn(() => new Promise<string | null>((done) => (hand = done))) });
    await act(async () => {
      await new Promise((done) => setTimeout(done, 400));
    });
    expect(services.keepPlace).not.toHaveBeenCalled();
    await act(async () => {
      hand(JSON.stringify({ tab: 'settings', query: '', searched: false }));
      await settle();
    });
    await waitFor(() => expect(kept().at(-1)).toEqual({ tab: 'settings', query: '', searched: false }));
  });
});
