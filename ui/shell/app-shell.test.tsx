// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AppPreferences, ContinueEntry, ThemeId } from '../library/types';
import { applyWindowAppearance } from '../theme/window-appearance';
import { AppShell } from './app-shell';
import type { ShellServices } from './services';
import { installFakeHost, type FakeHost } from '../testing/fake-host';
import { deferred, fakeServices, framesOnNextTask, settle } from './testing';
import { initialShellState, type DetailView } from './state';
import { createShellStore, type ShellStore } from './store';

// jsdom has no pointer events; without the handler property Preact would listen for "PointerDown".
if (!('onpointerdown' in HTMLElement.prototype)) {
  Object.defineProperty(HTMLElement.prototype, 'onpointerdown', { value: null, writable: true, configurable: true });
}

let host: FakeHost | undefined;
const realUserAgent = navigator.userAgent;

beforeEach(framesOnNextTask);

afterEach(() => {
  vi.unstubAllGlobals();
  cleanup();
  host?.remove();
  host = undefined;
  Object.defineProperty(navigator, 'userAgent', { value: realUserAgent, configurable: true });
});

function mount(services: ShellServices, accentIndex = 0, theme: ThemeId = 'default') {
  const store = createShellStore(initialShellState(accentIndex, theme));
  const view = render(<AppShell store={store} services={services} />);
  const root = () => view.container.querySelector<HTMLElement>('.app-shell')!;
  return { store, view, root };
}

const mac = 'Mozilla/5.0 (Macintosh; Intel Mac OS X 14_5) AppleWebKit/605.1.15 (KHTML, like Gecko)';
const linux = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/60.5 Safari/605.1.15';

const series = { title: 'Saga', description: '', genres: '', coverImage: '', comics: [] };

describe('start-up', () => {
  it('draws the first frame from the local pair, then loads favourites, continue list and preferences together', async () => {
    const order: string[] = [];
    let themeAtFirstLoad: string | null = null;
    const prefs = deferred<AppPreferences>();
    const continueEntry: ContinueEntry = { slug: 'category/saga/', title: 'Saga', updatedAt: '2026-12-01T00:00:00Z' };
    const services = fakeServices({
      loadFavourites: vi.fn(() => {
        order.push('favourites');
        themeAtFirstLoad = document.querySelector('.app-shell')?.getAttribute('data-theme') ?? null;
        return [{ title: 'Saga', link: 'category/saga/', tags: [] }];
      }),
      loadContinueList: vi.fn(() => {
        order.push('continue');
        return Promise.resolve([continueEntry]);
      }),
      loadPreferences: vi.fn(() => {
        order.push('preferences');
        return prefs.promise;
      }),
      loadLatestCatalogue: vi.fn(() => {
        order.push('catalogue');
        return Promise.resolve([]);
      }),
    }, 'quiet');
    const { store, root } = mount(services, 6, 'pureWhite');
    expect(order).toEqual([]);
    expect(root().style.getPropertyValue('--accent').toUpperCase()).toBe('#FF4D99');

    await act(settle);
    expect(themeAtFirstLoad).toBe('pure-white');
    expect(order).toEqual(['favourites', 'continue', 'preferences', 'catalogue']);
    expect(store.get().favouritesList).toHaveLength(1);
    expect(store.get().continueList).toEqual([continueEntry]);
    expect(store.get().preferencesLoaded).toBe(false);

    await act(async () => {
      prefs.resolve({ accentIndex: 4, theme: 'pureBlack' });
      await settle();
    });
    expect(store.get()).toMatchObject({ accentIndex: 4, theme: 'pureBlack', preferencesLoaded: true });
    expect(root().getAttribute('data-theme')).toBe('pure-black');
    expect(root().style.getPropertyValue('--accent').toUpperCase()).toBe('#3380FF');
  });

  it('drops every start-up result once the shell has been taken down', async () => {
    const list = deferred<ContinueEntry[]>();
    const prefs = deferred<AppPreferences>();
    const services = fakeServices({
      loadContinueList: vi.fn(() => list.promise),
      loadPreferences: vi.fn(() => prefs.promise),
    }, 'quiet');
    const { store, view } = mount(services);
    await act(settle);
    expect(services.loadPreferences).toHaveBeenCalled();
    view.unmount();
    expect(store.alive()).toBe(false);

    list.resolve([{ slug: 'category/x/', title: 'X', updatedAt: '2026-12-01T00:00:00Z' }]);
    prefs.resolve({ accentIndex: 3, theme: 'pureWhite' });
    await settle();
    expect(store.get()).toMatchObject({ continueList: [], accentIndex: 0, theme: 'default', preferencesLoaded: false });
    expect(services.savePreferences).not.toHaveBeenCalled();
    expect(services.applyWindowAppearance).not.toHaveBeenCalled();
  });

  it('turns preferencesLoaded on and keeps the local pair when the preferences load fails', async () => {
    const services = fakeServices({ loadPreferences: vi.fn(() => Promise.reject(new Error('host down'))) }, 'quiet');
    const { store, view } = mount(services, 2, 'pureBlack');
    await act(settle);
    expect(store.get()).toMatchObject({ accentIndex: 2, theme: 'pureBlack', preferencesLoaded: true });
    expect(services.savePreferences).toHaveBeenCalledWith({ accentIndex: 2, theme: 'pureBlack' });
    expect(view.container.querySelector('.error')).toBeNull();
  });
});

describe('preferences follow-up', () => {
  it('writes the loaded pair back once even when nothing changed, then on every real change', async () => {
    const services = fakeServices({
      loadPreferences: vi.fn(() => Promise.resolve({ accentIndex: 1, theme: 'default' as const })),
    }, 'quiet');
    const { store } = mount(services, 1, 'default');
    await act(settle);
    expect(services.savePreferences).toHaveBeenCalledTimes(1);
    expect(services.savePreferences).toHaveBeenLastCalledWith({ accentIndex: 1, theme: 'default' });

    act(() => store.set({ theme: 'default', searchQuery: 'x' }));
    expect(services.savePreferences).toHaveBeenCalledTimes(1);
    act(() => store.set({ accentIndex: 5 }));
    expect(services.savePreferences).toHaveBeenLastCalledWith({ accentIndex: 5, theme: 'default' });
    act(() => store.set({ theme: 'pureWhite' }));
    expect(services.savePreferences).toHaveBeenLastCalledWith({ accentIndex: 5, theme: 'pureWhite' });
    expect(services.savePreferences).toHaveBeenCalledTimes(3);
  });

  it('replaces a change made before the load and never saves it', async () => {
    const prefs = deferred<AppPreferences>();
    const services = fakeServices({ loadPreferences: vi.fn(() => prefs.promise) }, 'quiet');
    const { store } = mount(services);
    act(() => store.set({ theme: 'pureWhite', accentIndex: 6 }));
    await act(settle);
    expect(services.savePreferences).not.toHaveBeenCalled();
    expect(services.applyWindowAppearance).not.toHaveBeenCalled();

    await act(async () => {
      prefs.resolve({ accentIndex: 3, theme: 'pureBlack' });
      await settle();
    });
    expect(store.get()).toMatchObject({ accentIndex: 3, theme: 'pureBlack' });
    expect(vi.mocked(services.savePreferences).mock.calls).toEqual([[{ accentIndex: 3, theme: 'pureBlack' }]]);
  });

  it('applies the window appearance once after the load and again on each theme change only', async () => {
    host = installFakeHost();
    const prefs = deferred<AppPreferences>();
    const services = fakeServices({ applyWindowAppearance, loadPreferences: vi.fn(() => prefs.promise) }, 'quiet');
    const { store } = mount(services, 0, 'pureWhite');
    const themes = () => host!.calls.filter((c) => c.cmd === 'window_set_theme').map((c) => c.args?.theme);
    await act(settle);
    expect(host.calls).toEqual([]);

    await act(async () => {
      prefs.resolve({ accentIndex: 0, theme: 'default' });
      await settle();
    });
    // The window operations are loaded on first use, which can take a moment.
    await vi.waitFor(() => expect(themes()).toEqual(['dark']));
    expect(host.calls.find((c) => c.cmd === 'webview_set_background_color')?.args).toEqual({ color: [17, 17, 19, 255] });

    await act(async () => {
      store.set({ accentIndex: 4 });
      await settle();
    });
    expect(themes()).toEqual(['dark']);
    await act(async () => {
      store.set({ theme: 'pureWhite' });
      store.set({ theme: 'pureBlack' });
      await settle();
    });
    await vi.waitFor(() => expect(themes()).toEqual(['dark', 'light', 'dark']));
    expect(host.calls.at(-2)).toEqual({ cmd: 'webview_set_background_color', args: { color: [0, 0, 0, 255] } });
  });
});

describe('navigation', () => {
  it('lists Library items, then App, with the active tab marked', () => {
    const { view } = mount(fakeServices({}, 'quiet'));
    const nav = view.container.querySelector('.shell-sidebar')!;
    expect([...nav.querySelectorAll('.shell-nav-section, .shell-nav-item')].map((e) => e.textContent)).toEqual([
      'Library',
      'Home',
      'Search',
      'Favourites',
      'App',
      'Settings',
    ]);
    expect(nav.querySelector('.shell-nav-item.active')?.textContent).toBe('Home');
    const logo = nav.querySelector('.shell-logo img')!;
    expect(logo.getAttribute('src')).toBe('/comic.png');
    // Drawn 32 px wide: the browser takes the 128 px rendering of the logo, not the 1024 px one.
    expect(logo.getAttribute('srcset')).toBe('/apple-touch-icon.png 128w, /comic.png 1024w');
    expect(logo.getAttribute('sizes')).toBe('32px');
    expect(nav.querySelector('.shell-logo')?.textContent).toBe('Inkvoyage');
  });

  it('closes any detail view when a navigation item is pressed, the active one included', async () => {
    const services = fakeServices({}, 'quiet');
    const { store, view } = mount(services);
    await act(settle);
    for (const [tab, label] of [
      ['home', 'Home'],
      ['search', 'Search'],
    ] as const) {
      act(() => store.set({ activeTab: tab, detail: { kind: 'series', slug: 'category/saga/', title: 'Saga', data: series } }));
      expect(view.container.querySelector('.series-scroll')).not.toBeNull();
      fireEvent.click(screen.getByRole('button', { name: label }));
      expect(store.get()).toMatchObject({ activeTab: tab, detail: null });
      expect(view.container.querySelector('.series-scroll')).toBeNull();
    }
  });

  it('starts the catalogue load when Home becomes active, not when it is pressed while active', async () => {
    const services = fakeServices({}, 'quiet');
    mount(services);
    await act(settle);
    expect(services.loadLatestCatalogue).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Home' }));
    await act(settle);
    expect(services.loadLatestCatalogue).toHaveBeenCalledTimes(1);
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    fireEvent.click(screen.getByRole('button', { name: 'Home' }));
    await act(settle);
    expect(services.loadLatestCatalogue).toHaveBeenCalledTimes(2);
  });
});

describe('main area', () => {
  const context = { slug: 'category/saga/', title: 'Saga', data: series };
  const cases: [string, DetailView | null, (c: Element) => boolean][] = [
    [
      'a reader with images shows the reader',
      { kind: 'reader', slug: 'saga-1/', title: 'Saga #1', images: ['https://img.test/1.jpg'] },
      (c) => c.querySelector('.reader-root') !== null,
    ],
    [
      'a reader without images shows the empty state',
      { kind: 'reader', slug: 'saga-1/', title: 'Saga #1', images: [] },
      (c) => c.querySelector('.main-scroll .muted')?.textContent === 'No page images found for this issue.',
    ],
    [
      'a reader with an error shows the error even when it has images',
      { kind: 'reader', slug: 'saga-1/', title: 'Saga #1', images: ['https://img.test/1.jpg'], error: 'HTTP 404' },
      (c) => c.querySelector('.main-scroll .error')?.textContent === 'HTTP 404' && !c.querySelector('.reader-root'),
    ],
    [
      'a series shows the series view',
      { kind: 'series', slug: 'category/saga/', title: 'Saga', data: series },
      (c) => c.querySelector('.series-scroll') !== null,
    ],
    ['no detail shows the active tab page', null, (c) => c.querySelector('.shell-main > .shell-page') !== null],
  ];

  it.each(cases)('%s', async (_name, detail, shows) => {
    const { store, view } = mount(fakeServices({}, 'quiet'));
    await act(settle);
    act(() => store.set({ detail }));
    expect(shows(view.container)).toBe(true);
  });

  it.each<[string, DetailView]>([
    ['empty', { kind: 'reader', slug: 'saga-1/', title: 'Saga #1', images: [], seriesContext: context }],
    ['error', { kind: 'reader', slug: 'saga-1/', title: 'Saga #1', images: [], error: 'gone', seriesContext: context }],
  ])('the %s state goes back to the series it came from', async (_name, detail) => {
    const services = fakeServices({}, 'quiet');
    const { store, view } = mount(services);
    await act(settle);
    act(() => store.set({ detail }));
    fireEvent.click(screen.getByRole('button', { name: '← Back' }));
    expect(store.get().detail).toMatchObject({ kind: 'series', slug: 'category/saga/' });
    expect(view.container.querySelector('.series-scroll')).not.toBeNull();
    expect(services.loadPageContent).not.toHaveBeenCalled();
  });

  it('lays the busy overlay over the main area only, above what it shows', async () => {
    const { store, view } = mount(fakeServices({}, 'quiet'));
    await act(settle);
    expect(view.container.querySelector('.app-busy-overlay')).toBeNull();
    act(() => store.set({ busy: true }));
    const overlay = view.container.querySelector('.app-busy-overlay');
    expect(overlay?.parentElement?.classList.contains('shell-main')).toBe(true);
    expect(overlay?.previousElementSibling).not.toBeNull();
    expect(overlay?.textContent).toBe('Loading…');
  });
});

describe('title strip', () => {
  it.each([
    [true, mac, true],
    [true, 'Mozilla/5.0 (MACINTOSH) whatever', true],
    [true, 'something mac os x something', true],
    [true, linux, false],
    [false, mac, false],
  ])('inside host %s with user agent %s: strip %s', (inside, userAgent, shown) => {
    if (inside) host = installFakeHost();
    Object.defineProperty(navigator, 'userAgent', { value: userAgent, configurable: true });
    const { root } = mount(fakeServices({}, 'quiet'));
    expect(root().querySelector('.chrome-strip') !== null).toBe(shown);
    expect(root().classList.contains('mac-overlay-titlebar')).toBe(shown);
    if (shown) expect(root().firstElementChild?.classList.contains('chrome-strip')).toBe(true);
  });

  it('hands every press on the strip, its title included, to startWindowDrag with its button', () => {
    host = installFakeHost();
    Object.defineProperty(navigator, 'userAgent', { value: mac, configurable: true });
    const services = fakeServices({}, 'quiet');
    const { root } = mount(services);
    const title = root().querySelector('.chrome-strip-title')!;
    expect(title.textContent).toBe('Inkvoyage');
    title.dispatchEvent(new MouseEvent('pointerdown', { button: 0, bubbles: true }));
    root().querySelector('.chrome-strip')!.dispatchEvent(new MouseEvent('pointerdown', { button: 2, bubbles: true }));
    expect(vi.mocked(services.startWindowDrag).mock.calls).toEqual([[0], [2]]);
  });
});
