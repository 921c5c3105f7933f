import { defineConfig } from 'vite';
import { resolve } from 'node:path';
import { buildDefines, catalogueUrlSetting } from './build-config';
import { contentPolicyPlugin } from './ui/content-policy';
import { firstFramePlugin } from './ui/first-frame-build';

// The interface's build. The catalogue URL comes from the same setting the host is built with
// (INKVOYAGE_CATALOGUE_URL, INKVOYAGE_STALL_SECONDS), so the two layers can never disagree.
const root = resolve(__dirname, 'ui');
const define = buildDefines(process.env.INKVOYAGE_CATALOGUE_URL, process.env.INKVOYAGE_STALL_SECONDS);
const esbuild = { jsx: 'automatic', jsxImportSource: 'preact' } as const;

export default defineConfig({
  root,
  publicDir: resolve(__dirname, 'ui/public'),
  base: '/',
  define,
  // The first frame's markup first, then the policy that admits the inline script it brings.
  plugins: [
    firstFramePlugin({ root, define, esbuild }),
    contentPolicyPlugin(catalogueUrlSetting(process.env.INKVOYAGE_CATALOGUE_URL)),
  ],
  esbuild,
  resolve: {
    alias: {
      react: 'preact/compat',
      'react-dom': 'preact/compat',
    },
  },
  server: { port: 1420, strictPort: true, host: '127.0.0.1' },
  // The page parser runs in a module worker (ui/site/page-parser.ts).
  worker: { format: 'es' },
  build: {
    outDir: process.env.INKVOYAGE_DIST_DIR ?? resolve(__dirname, 'dist'),
    emptyOutDir: true,
    target: 'safari16',
    assetsInlineLimit: 0,
    reportCompressedSize: false,
  },
});
