// @vitest-environment jsdom
import { act, cleanup, fireEvent, screen } from '@testing-library/preact';
import { hydrate } from 'preact';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { firstFrameMarkup } from './first-frame';
import type { ThemeId } from './library/types';
import { AppShell } from './shell/app-shell';
import { initialShellState } from './shell/state';
import { createShellStore } from './shell/store';
import { deferred, fakeServices, framesOnNextTask, settle } from './shell/testing';
import { showShellLook } from './theme/shell-look';

beforeEach(framesOnNextTask);
afterEach(cleanup);

// The document as it is parsed: the markup made at build time, in the look the inline script read.
function parsedDocument(theme: ThemeId, accentIndex: number) {
  document.body.innerHTML = `<div id="root" aria-busy="true">${firstFrameMarkup()}</div>`;
  showShellLook(document.querySelector<HTMLElement>('.app-shell')!, theme, accentIndex);
  return document.getElementById('root')!;
}

describe("the shell's first frame, made when the interface is built", () => {
  it("is the shell's first state: the sidebar, Home's hero and the catalogue's loading line", () => {
    const root = parsedDocument('default', 0);
    expect([...root.querySelectorAll('.shell-nav-item')].map((item) => item.textContent)).toEqual([
      'Home',
      'Search',
      'Favourites',
      'Settings',
    ]);
    expect(root.querySelector('.shell-nav-item[aria-current="page"]')?.textContent).toBe('Home');
    expect(root.querySelector('.shell-home-hero h1')?.textContent).toBe('Welcome back');
    expect(root.querySelector('.shell-home-empty')?.textContent).toBe('Open an issue to build your continue list (up to 5).');
    expect([...root.querySelectorAll('.shell-catalog-status')].map((line) => line.textContent)).toEqual([
      'Loading latest from readallcomics.com…',
    ]);
    expect(root.querySelector('.shell-comics-grid')?.getAttribute('aria-busy')).toBe('true');
  });

  it('carries nothing the content policy refuses: no inline style and no inline handler', () => {
    const markup = firstFrameMarkup();
    expect(markup).not.toMatch(/\sstyle=/);
    expect(markup).not.toMatch(/\son[a-z]+=/i);
    expect(markup).not.toMatch(/<script/i);
  });

  it.each<[ThemeId, number]>([
    ['default', 0],
    ['pureBlack', 4],
    ['pureWhite', 6],
  ])('is taken over in the look %s with accent %i without any change, and then answers', async (theme, accent) => {
    const root = parsedDocument(theme, accent);
    const parsed = root.innerHTML;
    const store = createShellStore(initialShellState(accent, theme));
    // The catalogue stays on its way, as it is while the shell is taken over.
    const services = fakeServices({ loadLatestCatalogue: () => deferred<never>().promise }, 'quiet');
    act(() => hydrate(<AppShell store={store} services={services} drawn />, root));
    expect(root.innerHTML).toBe(parsed);
    // The frame it took over is on screen already: the start-up loads do not wait for another.
    expect(services.loadFavourites).toHaveBeenCalledTimes(1);
    expect(services.loadPreferences).toHaveBeenCalledTimes(1);

    fireEvent.click(screen.getByRole('button', { name: 'Search' }));
    await act(settle);
    expect(store.get().activeTab).toBe('search');
    expect(root.querySelector('.shell-search-input')).not.toBeNull();
    act(() => hydrate(null, root));
  });
});
