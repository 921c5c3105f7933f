// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { framelessWaitMs } from './shell/after-paint';

// The document's inline script, run the way the document runs it: before the shell's markup is
// parsed, with that markup arriving afterwards.
async function runInlineScript() {
  vi.resetModules();
  await import('./first-look');
}

async function parseShell() {
  document.body.innerHTML = '<div id="root" aria-busy="true"><div class="app-shell"><main></main></div></div>';
  await Promise.resolve(); // mutation callbacks come before the next task, hence before any frame
  return document.querySelector<HTMLElement>('.app-shell')!;
}

const interfaceScript = '/assets/index-Test123.js';
const moduleScripts = () =>
  [...document.head.querySelectorAll('script[type="module"]')].map((script) => script.getAttribute('src'));
const preloads = () =>
  [...document.head.querySelectorAll('link[rel="preload"]')].map((link) => [
    link.getAttribute('as'),
    link.getAttribute('href'),
    link.getAttribute('crossorigin'),
  ]);

beforeEach(() => {
  // Each run's wait for the first paint stays within its own test.
  vi.useFakeTimers();
  vi.stubGlobal('__INTERFACE_SCRIPT__', interfaceScript);
  localStorage.clear();
  document.head.innerHTML = '';
  document.body.innerHTML = '';
});

afterEach(() => {
  // Each run waits for the document's load once; that wait ends with its test.
  window.dispatchEvent(new Event('load'));
  vi.clearAllTimers();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('the inline script of the interface document', () => {
  it.each<[string, Record<string, string>, string, string]>([
    ['nothing stored', {}, 'default', '#E03030'],
    ['pure white and pink', { themeId: 'pureWhite', accentIndex: '6' }, 'pure-white', '#FF4D99'],
    ['pure black and blue', { themeId: 'pureBlack', accentIndex: '4' }, 'pure-black', '#3380FF'],
    ['what the stores read as default or as the last accent', { themeId: 'PureWhite', accentIndex: '12px' }, 'default', '#FF4D99'],
    ['garbage', { themeId: '{}', accentIndex: '-3' }, 'default', '#E03030'],
  ])('draws the markup in the stored look before its first frame: %s', async (_what, stored, theme, accent) => {
    for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
    await runInlineScript();
    const shell = await parseShell();
    expect(shell.getAttribute('data-theme')).toBe(theme);
    expect(shell.style.getPropertyValue('--accent').toUpperCase()).toBe(accent);
  });

  it('falls back to the default look when local storage refuses to be read', async () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('refused');
    });
    await runInlineScript();
    const shell = await parseShell();
    expect(shell.getAttribute('data-theme')).toBe('default');
    expect(shell.style.getPropertyValue('--accent').toUpperCase()).toBe('#E03030');
  });

  it("starts the interface's module only once the first frame has been painted", async () => {
    let reportPaint = () => {};
    vi.stubGlobal(
      'PerformanceObserver',
      class {
        static supportedEntryTypes = ['paint'];
        constructor(callback: PerformanceObserverCallback) {
          const list = { getEntriesByName: (name: string) => (name === 'first-contentful-paint' ? [{ name }] : []) };
          reportPaint = () => callback(list as unknown as PerformanceObserverEntryList, this as unknown as PerformanceObserver);
        }
        observe() {}
        disconnect() {}
      },
    );
    await runInlineScript();
    await parseShell();
    expect(preloads()).toEqual([]);
    // Fetched, not run, once all the first frame shows has loaded.
    window.dispatchEvent(new Event('load'));
    expect(preloads()).toEqual([['script', interfaceScript, '']]);
    vi.advanceTimersByTime(framelessWaitMs - 1);
    expect(moduleScripts()).toEqual([]);
    reportPaint();
    expect(moduleScripts()).toEqual([interfaceScript]);
    vi.advanceTimersByTime(framelessWaitMs);
    expect(moduleScripts()).toEqual([interfaceScript]);
  });
});
