// Builds the interface document's first frame: the shell's first state as markup inside #root
// (first-frame.tsx), the font that markup shows preloaded, and in place of the interface's module
// script the inline script of first-look.ts, which draws the markup in the stored look and starts
// that module once the frame is on screen. The content policy plugin, which runs after this one,
// admits the inline script by its hash.
import { resolve } from 'node:path';
import { build, createServer, type Plugin, type Rollup } from 'vite';

export interface FirstFrameOptions {
  /** The interface's folder (the Vite root), holding index.html, first-frame.tsx and first-look.ts. */
  root: string;
  /** The build's `define` values, which the markup and the inline script are made with too. */
  define: Record<string, string>;
  /** The transform the interface's own TSX goes through. */
  esbuild: { jsx: 'automatic'; jsxImportSource: string };
}

/** The one font file the first frame's text needs: Inter upright, Latin. */
const firstFrameFont = /(^|\/)inter-latin-opsz-normal-[\w-]+\.woff2$/;

/** The shell's first state as markup, rendered by the interface's own modules. */
async function firstFrameMarkup(options: FirstFrameOptions): Promise<string> {
  const server = await createServer({
    configFile: false,
    root: options.root,
    logLevel: 'warn',
    appType: 'custom',
    server: { middlewareMode: true, hmr: false, watch: null },
    optimizeDeps: { noDiscovery: true, include: [] },
    define: options.define,
    esbuild: options.esbuild,
  });
  try {
    const module = (await server.ssrLoadModule('/first-frame.tsx')) as { firstFrameMarkup(): string };
    return module.firstFrameMarkup();
  } finally {
    await server.close();
  }
}

/** first-look.ts as one self-contained script, told where the interface's module is. */
async function firstLookScript(options: FirstFrameOptions, interfaceScript: string): Promise<string> {
  const output = (await build({
    configFile: false,
    root: options.root,
    logLevel: 'warn',
    define: { ...options.define, __INTERFACE_SCRIPT__: JSON.stringify(interfaceScript) },
    build: {
      write: false,
      target: 'safari16',
      minify: true,
      lib: { entry: resolve(options.root, 'first-look.ts'), formats: ['iife'], name: 'firstLook' },
    },
  })) as Rollup.RollupOutput[];
  const chunk = output[0]?.output[0];
  if (!chunk || chunk.type !== 'chunk') throw new Error('first-look.ts did not build into one script');
  return chunk.code.trim();
}

function only<T>(items: T[], what: string): T {
  if (items.length !== 1) throw new Error(`the first frame needs exactly one ${what}, the build has ${items.length}`);
  return items[0]!;
}

export function firstFramePlugin(options: FirstFrameOptions): Plugin {
  let base = '/';
  return {
    name: 'inkvoyage-first-frame',
    apply: 'build',
    configResolved(config) {
      base = config.base;
    },
    transformIndexHtml: {
      order: 'post',
      async handler(html, { filename, bundle }) {
        // Other pages built with this configuration (test harnesses) are left as they are.
        if (resolve(filename) !== resolve(options.root, 'index.html') || !bundle) return html;
        const files = Object.values(bundle);
        const entry = only(
          files.filter((file): file is Rollup.OutputChunk => file.type === 'chunk' && file.isEntry),
          'entry script',
        );
        const font = only(
          files.filter((file): file is Rollup.OutputAsset => file.type === 'asset' && firstFrameFont.test(file.fileName)),
          'Inter Latin font file',
        );
        const entryTag = `<script type="module" crossorigin src="${base}${entry.fileName}"></script>`;
        const root = '<div id="root"></div>';
        if (!html.includes(entryTag) || !html.includes(root)) {
          throw new Error(`index.html no longer has ${entryTag} and ${root} where the first frame goes`);
        }
        const [markup, script] = await Promise.all([
          firstFrameMarkup(options),
          firstLookScript(options, `${base}${entry.fileName}`),
        ]);
        return html
          .replace(
            entryTag,
            `<link rel="preload" as="font" type="font/woff2" crossorigin href="${base}${font.fileName}">\n` +
              `    <script>${script}</script>`,
          )
          .replace(root, `<div id="root" aria-busy="true">${markup}</div>`);
      },
    },
  };
}
