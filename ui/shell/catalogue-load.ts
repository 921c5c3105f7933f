import type { ShellServices } from './services';
import type { ShellStore } from './store';

// Placeholder signature until the Home catalogue load lands. Called each time Home becomes active.
export async function startCatalogueLoad(_store: ShellStore, _services: ShellServices): Promise<void> {}
