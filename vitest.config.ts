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
    testTimeout: 20000,
  },
});
