import { defineConfig } from 'vitest/config';
import { resolve } from 'node:path';
import { buildDefines, defaultCatalogueUrl } from './build-config';

// Unit tests always run against the real site's base URL: the captured pages link to it.
export default defineConfig({
  root: resolve(__dirname),
  define: buildDefines(defaultCatalogueUrl),
  esbuild: { jsx: 'automatic', jsxImportSource: 'preact' },
  test: {
    include: ['ui/**/*.test.{ts,tsx}', 'e2e/site/**/*.test.ts'],
    environment: 'node',
    setupFiles: ['ui/testing/setup.ts'],
    // One fixture site for the run; its CA reaches the workers through NODE_EXTRA_CA_CERTS,
    // which Node reads only at start-up, hence workers as child processes.
    globalSetup: ['e2e/site/vitest-global-setup.ts'],
    pool: 'forks',
    testTimeout: 20000,
  },
});
