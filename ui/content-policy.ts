// The interface document's content security policy, put into index.html as a meta tag when the
// interface is built, so it holds wherever the document is served from: the host's internal origin
// (which adds a stricter policy of its own as a header, and admits the same inline scripts, read
// from this tag when the files are embedded) or any web server in browser mode.
import { createHash } from 'node:crypto';
import type { Plugin } from 'vite';

/**
 * Scripts, styles, fonts and the parse worker from the interface's own origin only, no eval and no
 * inline script but those of the built document itself, each admitted by its hash; images over
 * https (the catalogue's covers and pages) or from the interface itself (its logo); requests to
 * the interface's own files and to the catalogue site, which browser mode fetches directly.
 * A meta tag cannot carry frame-ancestors; the host's header does.
 */
export function interfaceContentPolicy(catalogueUrl: string, scriptHashes: readonly string[] = []): string {
  return [
    "default-src 'none'",
    ["script-src 'self'", ...scriptHashes.map((hash) => `'${hash}'`)].join(' '),
    "style-src 'self'",
    "font-src 'self'",
    "img-src 'self' https:",
    "worker-src 'self'",
    `connect-src 'self' ${new URL(catalogueUrl).origin}`,
    "base-uri 'none'",
    "form-action 'none'",
  ].join('; ');
}

/** The hash source ("sha256-…") of each inline script of `html`, in document order. */
export function inlineScriptHashes(html: string): string[] {
  return [...html.matchAll(/<script(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/g)].map(
    (match) => `sha256-${createHash('sha256').update(match[1] ?? '', 'utf8').digest('base64')}`,
  );
}

/**
 * Puts the policy first in the document's head, before the scripts and styles the build adds, since
 * a policy in a meta tag covers only what comes after it. It runs after every other change to the
 * document, so the inline scripts it admits are those the document ends up with. The development
 * server goes without: its styles arrive as inline style elements.
 */
export function contentPolicyPlugin(catalogueUrl: string): Plugin {
  return {
    name: 'inkvoyage-content-policy',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler: (html) => [
        {
          tag: 'meta',
          attrs: {
            'http-equiv': 'Content-Security-Policy',
            content: interfaceContentPolicy(catalogueUrl, inlineScriptHashes(html)),
          },
          injectTo: 'head-prepend',
        },
      ],
    },
  };
}
