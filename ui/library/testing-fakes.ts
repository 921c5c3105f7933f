// Test doubles for the stores: a Map-backed local storage that can refuse reads or writes, and the
// host's document commands keeping the two documents in memory the way the host does.
import { vi } from 'vitest';
import { installFakeHost } from '../testing/fake-host';

export class FakeStorage {
  readonly values = new Map<string, string>();
  refuseReads = false;
  refuseWrites = false;

  getItem(key: string): string | null {
    if (this.refuseReads) throw new DOMException('The operation is insecure.', 'SecurityError');
    return this.values.get(key) ?? null;
  }

  setItem(key: string, value: string): void {
    if (this.refuseWrites) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    this.values.set(key, String(value));
  }

  removeItem(key: string): void {
    this.values.delete(key);
  }
}

const documentFiles: Record<string, { file: string; empty: string; save?: string }> = {
  load_app_preferences: { file: 'preferences.json', empty: '{}' },
  load_continue_reading: { file: 'continue-reading.json', empty: '[]' },
  save_app_preferences: { file: 'preferences.json', empty: '{}', save: 'json' },
  save_continue_reading: { file: 'continue-reading.json', empty: '[]', save: 'json' },
};

export class FakeDocuments {
  /** File name → text, like the configuration directory. */
  readonly files = new Map<string, string>();
  readonly calls: { command: string; args: Record<string, unknown> }[] = [];
  /** Commands that answer with an error text. */
  readonly failing = new Set<string>();
  /** When set, loads answer this value instead of the file's text. */
  loadReply: unknown = undefined;
  /** Commands that are carried out and answered only once the test calls `answerHeld`. */
  readonly holding = new Set<string>();
  private held: (() => void)[] = [];

  readonly invoke = async (command: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    this.calls.push({ command, args });
    const entry = documentFiles[command];
    if (!entry) throw new Error(`unknown command ${command}`);
    if (this.holding.has(command)) await new Promise<void>((go) => this.held.push(go));
    if (this.failing.has(command)) throw new Error('Permission denied (os error 13)');
    if (entry.save) {
      const json = args[entry.save];
      if (typeof json !== 'string') throw new Error(`missing json for ${command}`);
      this.files.set(entry.file, json);
      return null;
    }
    if (this.loadReply !== undefined) return this.loadReply;
    return this.files.get(entry.file) ?? entry.empty;
  };

  /** Carries out and answers the held calls, oldest first. */
  answerHeld(): void {
    const go = this.held;
    this.held = [];
    for (const call of go) call();
  }

  commands(): string[] {
    return this.calls.map((call) => call.command);
  }
}

/**
 * Installs a fresh local storage and, when `insideHost`, a host bridge answering the document
 * commands. Undo with vi.unstubAllGlobals.
 */
export function installFakes(insideHost: boolean): { storage: FakeStorage; host: FakeDocuments } {
  const storage = new FakeStorage();
  const host = new FakeDocuments();
  vi.stubGlobal('localStorage', storage);
  if (insideHost) installFakeHost((cmd, args) => host.invoke(cmd, args));
  return { storage, host };
}
