import type { ShellServices } from './services';
import type { ShellStore } from './store';

// Placeholder signature until the reading record lands.
export async function recordRead(_store: ShellStore, _services: ShellServices): Promise<void> {}
