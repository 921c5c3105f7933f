import { describe, expect, it, vi } from 'vitest';
import type { CatalogueRow } from '../site/types';
import { deferred, fakeServices, settle } from './testing';
import { startCatalogueLoad } from './catalogue-load';
import { initialShellState } from './state';
import { createShellStore } from './store';

const row = (n: number): CatalogueRow => ({
  title: `Series ${n}`,
  seriesSlug: `category/series-${n}/`,
  coverImageUrl: `https://img.example/${n}.jpg`,
});

function setup() {
  const store = createShellStore(initialShellState(0, 'default'));
  const loads: ReturnType<typeof deferred<CatalogueRow[]>>[] = [];
  const services = fakeServices({
    loadLatestCatalogue: vi.fn(() => {
      const d = deferred<CatalogueRow[]>();
      loads.push(d);
      return d.promise;
    }),
  });
  const activateHome = () => {
    store.set({ activeTab: 'home' });
    return startCatalogueLoad(store, services);
  };
  return { store, services, loads, activateHome };
}

describe('startCatalogueLoad', () => {
  it('keeps earlier rows under the loading line and replaces them when the load ends', async () => {
    const { store, loads, activateHome } = setup();
    store.set({ catalogueRows: [row(1)] });
    const done = activateHome();
    expect(store.get()).toMatchObject({ catalogueLoading: true, catalogueError: null });
    expect(store.get().catalogueRows).toEqual([row(1)]);
    loads[0]!.resolve([row(2), row(3)]);
    await done;
    expect(store.get()).toMatchObject({ catalogueLoading: false, catalogueRows: [row(2), row(3)] });
  });

  it('shows a failure as its message with no rows, and clears it when the next load starts', async () => {
    const { store, loads, activateHome } = setup();
    store.set({ catalogueRows: [row(1)] });
    let done = activateHome();
    loads[0]!.reject(new Error('HTTP 503: Service Unavailable'));
    await done;
    expect(store.get()).toMatchObject({
      catalogueLoading: false,
      catalogueRows: [],
      catalogueError: 'HTTP 503: Service Unavailable',
    });

    store.set({ activeTab: 'search' });
    done = activateHome();
    expect(store.get()).toMatchObject({ catalogueLoading: true, catalogueError: null });
    loads[1]!.resolve([row(4)]);
    await done;
    expect(store.get()).toMatchObject({ catalogueLoading: false, catalogueRows: [row(4)] });
  });

  it('writes a failure that is not an Error as text', async () => {
    const { store, loads, activateHome } = setup();
    const done = activateHome();
    loads[0]!.reject('refused');
    await done;
    expect(store.get().catalogueError).toBe('refused');
  });

  it('drops the whole outcome when the tab changed while loading', async () => {
    const { store, loads, activateHome } = setup();
    store.set({ catalogueRows: [row(1)] });
    const done = activateHome();
    store.set({ activeTab: 'favourites' });
    loads[0]!.reject(new Error('boom'));
    await done;
    // Not even the loading flag is cleared: the next activation sets the flags afresh.
    expect(store.get()).toMatchObject({
      catalogueLoading: true,
      catalogueError: null,
      catalogueRows: [row(1)],
    });
  });

  it('shows only the newest activation when Home is left and re-entered during a load', async () => {
    const { store, loads, activateHome } = setup();
    store.set({ catalogueRows: [row(1)] });
    const first = activateHome();
    store.set({ activeTab: 'search' });
    const second = activateHome();
    expect(store.get().catalogueRows).toEqual([row(1)]);

    loads[1]!.resolve([row(9)]);
    await second;
    expect(store.get().catalogueRows).toEqual([row(9)]);
    loads[0]!.resolve([row(5)]);
    await first;
    expect(store.get()).toMatchObject({ catalogueLoading: false, catalogueRows: [row(9)] });
  });

  it('drops an outcome when the tab went away and came back without a new load', async () => {
    const { store, loads, activateHome } = setup();
    const done = activateHome();
    store.set({ activeTab: 'settings' });
    store.set({ activeTab: 'home' });
    loads[0]!.resolve([row(1)]);
    await done;
    expect(store.get().catalogueRows).toEqual([]);
  });

  it('keeps the activations of separate shells apart', async () => {
    const a = setup();
    const b = setup();
    const doneA = a.activateHome();
    const doneB = b.activateHome();
    a.loads[0]!.resolve([row(1)]);
    b.loads[0]!.resolve([row(2)]);
    await Promise.all([doneA, doneB, settle()]);
    expect(a.store.get().catalogueRows).toEqual([row(1)]);
    expect(b.store.get().catalogueRows).toEqual([row(2)]);
  });
});
