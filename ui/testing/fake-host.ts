// A stand-in for the desktop host's bridge: installs window.__INKVOYAGE__ and records every call.
import { vi } from 'vitest';

export type HostAnswer = (cmd: string, args: Record<string, unknown> | undefined) => Promise<unknown>;

export interface FakeHost {
  calls: { cmd: string; args: Record<string, unknown> | undefined }[];
  remove(): void;
}

/**
 * Installs the bridge; `answer` decides each command's reply (null by default). Where the test
 * environment has no window (node), a bare one is stubbed; vi.unstubAllGlobals takes it away.
 */
export function installFakeHost(answer: HostAnswer = () => Promise.resolve(null)): FakeHost {
  const calls: FakeHost['calls'] = [];
  const bridge = {
    invoke(cmd: string, args?: Record<string, unknown>) {
      calls.push({ cmd, args });
      return answer(cmd, args);
    },
  };
  if (typeof window === 'undefined') vi.stubGlobal('window', { __INKVOYAGE__: bridge });
  else window.__INKVOYAGE__ = bridge;
  return {
    calls,
    remove() {
      if (typeof window !== 'undefined') delete window.__INKVOYAGE__;
    },
  };
}
