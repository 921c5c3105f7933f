import type { ShellServices } from './services';
import type { ShellStore } from './store';

// Placeholder signature until the search lands.
export async function runSearch(_store: ShellStore, _services: ShellServices): Promise<void> {}
