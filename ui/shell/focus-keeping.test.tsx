// @vitest-environment jsdom
// Focus and announcements through the whole shell, as a keyboard and screen reader user meets them.
import { act, cleanup, fireEvent, render, waitFor } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PageContent, SeriesDetail } from '../site/types';
import { AppShell } from './app-shell';
import type { ShellServices } from './services';
import { deferred, fakeServices, framesOnNextTask, settle } from './testing';
import { initialShellState } from './state';
import { createShellStore } from './store';

beforeEach(framesOnNextTask);
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

const saga: SeriesDetail = {
  title: 'Saga',
  description: '',
  genres: '',
  coverImage: '',
  comics: Array.from({ length: 20 }, (_, i) => ({ link: `saga-${i + 1}/`, title: `Saga #${i + 1}` })),
};

const rows = ['Saga', 'Lazarus', 'Monstress', 'Descender'].map((title) => ({
  title,
  seriesSlug: `category/${title.toLowerCase()}/`,
  coverImageUrl: `https://img.example/${title}.jpg`,
}));

// Long enough that its rows are drawn a slice at a time.
const longSeries: SeriesDetail = {
  ...saga,
  title: 'Descender',
  comics: Array.from({ length: 150 }, (_, i) => ({ link: `descender-${i + 1}/`, title: `Descender #${i + 1}` })),
};

function pages(slug: string): Promise<PageContent> {
  if (slug === 'category/saga/') return Promise.resolve({ type: 'series', data: saga });
  if (slug === 'category/descender/') return Promise.resolve({ type: 'series', data: longSeries });
  if (slug === 'descender-131/') return Promise.resolve({ type: 'issue', data: { images: ['p1.jpg'] } });
  if (slug === 'saga-3/') return Promise.resolve({ type: 'issue', data: { images: ['p1.jpg', 'p2.jpg'] } });
  if (slug === 'saga-4/') return Promise.resolve({ type: 'issue', data: { images: [] } });
  return Promise.reject(new Error('HTTP 404 Not Found'));
}

async function mount(overrides: Partial<ShellServices> = {}) {
  const store = createShellStore(initialShellState(0, 'default'));
  const services = fakeServices({
    loadLatestCatalogue: vi.fn(() => Promise.resolve(rows)),
    loadPageContent: vi.fn(pages),
    ...overrides,
  }, 'quiet');
  const view = render(<AppShell store={store} services={services} />);
  await act(settle);
  const $ = <E extends Element = HTMLElement>(selector: string) => view.container.querySelector<E>(selector);
  const focused = () => document.activeElement as HTMLElement | null;
  const said = () => $('[role="status"]')!.textContent!.trim();
  /** Focuses a control as Tab would and presses it; waits for what it starts. */
  const press = async (element: HTMLElement | null) => {
    expect(element).not.toBeNull();
    element!.focus();
    await act(async () => {
      fireEvent.click(element!);
      await settle();
    });
  };
  const card = (title: string) =>
    [...view.container.querySelectorAll<HTMLElement>('.shell-comic-card')].find((c) => c.textContent?.includes(title)) ?? null;
  return { store, $, focused, said, press, card };
}

describe('focus', () => {
  it('stays where it is at start, and goes to the new page heading on a tab change', async () => {
    const { $, focused, press } = await mount();
    expect(focused()).toBe(document.body);
    await press($('.shell-nav-item:nth-of-type(2)'));
    expect(focused()).toBe($('h1'));
    expect(focused()?.textContent).toBe('Search');
    await press($('.shell-nav-item:last-of-type'));
    expect(focused()?.textContent).toBe('Settings');
  });

  it('goes to the heading of an opened series and back to its card on "← Back"', async () => {
    const { $, focused, press, card } = await mount();
    await press(card('Saga'));
    expect(focused()).toBe($('h1.series-title'));
    await press($('.series-back'));
    expect(focused()).toBe(card('Saga'));
    expect(focused()?.getAttribute('data-focus-key')).toBe('row\ncategory/saga/');
  });

  it('goes from the issue row to the pages, back to the same row, then back to the card', async () => {
    const { $, focused, press, card } = await mount();
    await press(card('Saga'));
    await press($('.issue-card[data-index="2"]'));
    expect(focused()).toBe($('.reader-scroll'));
    expect($('.reader-scroll')?.getAttribute('tabindex')).toBe('0');
    await press($('.reader-back'));
    expect(focused()).toBe($('.issue-card[data-index="2"]'));
    await press($('.series-back'));
    expect(focused()).toBe(card('Saga'));
  });

  it('returns to a row far down a long series once its slice of rows is drawn again', async () => {
    const { $, focused, press, card } = await mount();
    await press(card('Descender'));
    await waitFor(() => expect($('.issue-card[data-index="130"]')).not.toBeNull(), { timeout: 5000 });
    await press($('.issue-card[data-index="130"]'));
    expect(focused()).toBe($('.reader-scroll'));
    await press($('.reader-back'));
    await waitFor(() => expect(focused()).toBe($('.issue-card[data-index="130"]')));
  });

  it('brings a scrolled page back to where it was, whether the card was pressed by key or by mouse', async () => {
    const { $, focused, press, card } = await mount();
    const scrollPage = (top: number) => {
      const page = $('.shell-page-content')!;
      page.scrollTop = top;
      fireEvent.scroll(page);
    };
    scrollPage(300);
    await act(async () => {
      fireEvent.click(card('Lazarus')!);
      await settle();
    });
    await press($('.shell-state-back'));
    expect($('.shell-page-content')?.scrollTop).toBe(300);

    scrollPage(120);
    await press(card('Saga'));
    await press($('.series-back'));
    expect($('.shell-page-content')?.scrollTop).toBe(120);
    expect(focused()).toBe(card('Saga'));
  });

  it.each(['wheel', 'keydown', 'pointerdown'])(
    'gives way when the user takes over (%s) while a return waits for its row to be drawn',
    async (input) => {
      const { $, focused, press, card } = await mount();
      await press(card('Descender'));
      await waitFor(() => expect($('.issue-card[data-index="130"]')).not.toBeNull(), { timeout: 5000 });
      const list = $('.series-scroll')!;
      list.scrollTop = 4000;
      fireEvent.scroll(list);
      await press($('.issue-card[data-index="130"]'));
      // Frames wait until the user has acted, so the row is not drawn yet when they do.
      const held: FrameRequestCallback[] = [];
      vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => held.push(callback));
      await press($('.reader-back'));
      expect($('.issue-card[data-index="130"]')).toBeNull();
      // The list is back where it was, and the user moves it on from there.
      expect($('.series-scroll')?.scrollTop).toBe(4000);
      fireEvent(document.body, new Event(input, { bubbles: true }));
      $('.series-scroll')!.scrollTop = 2500;
      framesOnNextTask();
      await act(async () => {
        for (const frame of held.splice(0)) frame(performance.now());
        await settle();
      });
      await waitFor(() => expect($('.issue-card[data-index="140"]')).not.toBeNull(), { timeout: 5000 });
      await act(settle);
      expect(focused()).toBe(document.body);
      expect($('.series-scroll')?.scrollTop).toBe(2500);
    },
  );

  it('keeps the first spot when a second card is pressed while the first one loads', async () => {
    const loads = new Map<string, ReturnType<typeof deferred<PageContent>>>();
    const { $, focused, press, card } = await mount({
      loadPageContent: vi.fn((slug: string) => {
        const load = deferred<PageContent>();
        loads.set(slug, load);
        return load.promise;
      }),
    });
    const page = $('.shell-page-content')!;
    page.scrollTop = 300;
    fireEvent.scroll(page);
    await press(card('Saga'));
    await press(card('Lazarus'));
    await act(async () => {
      loads.get('category/saga/')!.resolve({ type: 'series', data: saga });
      loads.get('category/lazarus/')!.resolve({ type: 'series', data: { ...saga, title: 'Lazarus' } });
      await settle();
    });
    expect(focused()).toBe($('h1.series-title'));
    await press($('.series-back'));
    expect($('.shell-page-content')?.scrollTop).toBe(300);
    expect(focused()).toBe(card('Saga'));
  });

  it('returns to what was pressed last after a continue entry whose series lookup failed opened nothing', async () => {
    const { $, focused, press } = await mount({
      loadContinueList: vi.fn(() =>
        Promise.resolve([{ slug: 'saga-3/', title: 'Saga #3', updatedAt: '2026-12-01T10:00:00.000Z' }]),
      ),
      resolveParentSeries: vi.fn(() => Promise.reject(new Error('HTTP 503 Service Unavailable'))),
    });
    const keyed = (key: string) =>
      [...document.querySelectorAll<HTMLElement>('[data-focus-key]')].find((e) => e.dataset.focusKey === key) ?? null;
    await press(keyed('continue\nsaga-3/'));
    expect($('.series-title')).toBeNull();
    await press(keyed('row\ncategory/saga/'));
    expect(focused()).toBe($('h1.series-title'));
    await press($('.series-back'));
    expect(focused()).toBe(keyed('row\ncategory/saga/'));
  });

  it('goes to the heading of the empty and error states, and back to what opened them', async () => {
    const { $, focused, press, card } = await mount();
    await press(card('Saga'));
    await press($('.issue-card[data-index="3"]'));
    expect(focused()?.tagName).toBe('H1');
    expect(focused()?.textContent).toBe('Saga #4');
    await press($('.shell-state-back'));
    expect(focused()).toBe($('.issue-card[data-index="3"]'));
    await press($('.series-back'));

    await press(card('Lazarus'));
    expect(focused()?.tagName).toBe('H1');
    expect(focused()?.textContent).toBe('Lazarus');
    await press($('.shell-state-back'));
    expect(focused()).toBe(card('Lazarus'));
  });

  it('forgets the opener when a tab is chosen while a view is open', async () => {
    const { $, focused, press, card } = await mount();
    await press(card('Saga'));
    await press($('.shell-nav-item:first-of-type'));
    expect(focused()?.textContent).toBe('Welcome back');
  });

  it('waits for the view while it loads, and opens it even when focus has gone to the sidebar', async () => {
    const load = deferred<PageContent>();
    const { $, focused, press, card } = await mount({ loadPageContent: vi.fn(() => load.promise) });
    await press(card('Saga'));
    expect(focused()).toBe(card('Saga'));
    $<HTMLElement>('.shell-nav-item')!.focus();
    await act(async () => {
      load.resolve({ type: 'series', data: saga });
      await settle();
    });
    expect(focused()).toBe($('h1.series-title'));
  });
});

describe('announcements', () => {
  it('says "Loading…" while a view loads and the error text when it fails; the overlay region is busy', async () => {
    const load = deferred<PageContent>();
    const { $, said, press, card } = await mount({ loadPageContent: vi.fn(() => load.promise) });
    await press(card('Monstress'));
    expect(said()).toBe('Loading…');
    expect($('main')?.getAttribute('aria-busy')).toBe('true');
    await act(async () => {
      load.reject(new Error('HTTP 404 Not Found'));
      await settle();
    });
    expect(said()).toBe('HTTP 404 Not Found');
    expect($('main')?.hasAttribute('aria-busy')).toBe(false);
  });

  it('says the results count once a search has run, and the button keeps its name while busy', async () => {
    const hits = deferred<{ link: string; title: string }[]>();
    const { $, said, press } = await mount({ searchCatalogue: vi.fn(() => hits.promise) });
    await press($('.shell-nav-item:nth-of-type(2)'));
    fireEvent.input($('.shell-search-input')!, { target: { value: 'saga' } });
    await act(async () => {
      fireEvent.keyDown($('.shell-search-input')!, { key: 'Enter' });
      await settle();
    });
    expect(said()).toBe('Searching…');
    expect($('.shell-search-btn')?.textContent).toBe('…');
    expect($('.shell-search-btn')?.getAttribute('aria-label')).toBe('Search');
    expect($('.shell-comics-grid')?.getAttribute('aria-busy')).toBe('true');
    await act(async () => {
      hits.resolve([{ link: 'category/saga/', title: 'Saga' }]);
      await settle();
    });
    expect(said()).toBe('1 results for “saga”');
    expect($('.shell-comics-grid')?.hasAttribute('aria-busy')).toBe(false);
  });
});
