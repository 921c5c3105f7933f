// The page side of the host bridge. Inside the desktop host a relay script (injected by the host
// into an isolated world, only for the interface's own origin) defines window.__INKVOYAGE__.
export interface HostBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
}

declare global {
  interface Window {
    __INKVOYAGE__?: HostBridge;
  }
}

function bridge(): HostBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__INKVOYAGE__;
}

/** True when the interface runs inside the desktop host; evaluated afresh at each call. */
export function isInsideHost(): boolean {
  return bridge() !== undefined;
}

/** Calls a host command. Rejects with the host's error text, or when there is no host. */
export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const b = bridge();
  if (!b) return Promise.reject(new Error(`${command}: not running inside the host`));
  return b.invoke(command, args) as Promise<T>;
}
