// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeHost, type FakeHost } from '../testing/fake-host';
import { applyWindowAppearance } from './window-appearance';

let host: FakeHost | undefined;
afterEach(() => {
  host?.remove();
  host = undefined;
});

describe('applyWindowAppearance', () => {
  it.each([
    ['default', [17, 17, 19, 255], 'dark'],
    ['pureBlack', [0, 0, 0, 255], 'dark'],
    ['pureWhite', [255, 255, 255, 255], 'light'],
  ] as const)('sets overlay title bar, both backgrounds and the window theme for %s', async (theme, color, mode) => {
    host = installFakeHost();
    await applyWindowAppearance(theme);
    expect(host.calls).toEqual([
      { cmd: 'window_set_title_bar_style', args: { style: 'overlay' } },
      { cmd: 'window_set_background_color', args: { color } },
      { cmd: 'webview_set_background_color', args: { color } },
      { cmd: 'window_set_theme', args: { theme: mode } },
    ]);
  });

  it('goes on with the next step when the host refuses one, and never rejects', async () => {
    host = installFakeHost((cmd) =>
      cmd === 'window_set_theme' ? Promise.resolve(null) : Promise.reject(new Error(`${cmd} not allowed`)),
    );
    await expect(applyWindowAppearance('pureWhite')).resolves.toBeUndefined();
    expect(host.calls.map((c) => c.cmd)).toEqual([
      'window_set_title_bar_style',
      'window_set_background_color',
      'webview_set_background_color',
      'window_set_theme',
    ]);
  });

  it('survives a bridge that throws instead of rejecting', async () => {
    host = installFakeHost(() => {
      throw new Error('bridge gone');
    });
    await expect(applyWindowAppearance('default')).resolves.toBeUndefined();
    expect(host.calls).toHaveLength(4);
  });

  it('does nothing outside the host', async () => {
    expect(window.__INKVOYAGE__).toBeUndefined();
    await expect(applyWindowAppearance('pureWhite')).resolves.toBeUndefined();
  });
});
