// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { installFakeHost, type FakeHost } from '../testing/fake-host';
import { startWindowDrag } from './window-drag';

let host: FakeHost | undefined;
afterEach(() => {
  host?.remove();
  host = undefined;
});

describe('startWindowDrag', () => {
  it('asks the host to move the window for the primary button only', async () => {
    host = installFakeHost();
    await startWindowDrag(1);
    await startWindowDrag(2);
    expect(host.calls).toEqual([]);
    await startWindowDrag(0);
    expect(host.calls).toEqual([{ cmd: 'window_start_dragging', args: {} }]);
  });

  it('ignores a refused move and a missing host', async () => {
    host = installFakeHost(() => Promise.reject(new Error('window_start_dragging not allowed')));
    await expect(startWindowDrag(0)).resolves.toBeUndefined();
    host.remove();
    await expect(startWindowDrag(0)).resolves.toBeUndefined();
  });
});
