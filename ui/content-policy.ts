// The interface document's content security policy, put into index.html as a meta tag when the
// interface is built, so it holds wherever the document is served from: the host's internal origin
// (which adds a stricter policy of its own as a header) or any web server in browser mode.
import type { Plugin } from 'vite';

/**
 * Scripts, styles, fonts and the parse worker from the interface's own origin only, no inline
 * script or eval; images over https (the catalogue's covers and pages) or from the interface
 * itself (its logo); requests to the interface's own files and to the catalogue site, which
 * browser mode fetches directly.
 * A meta tag cannot carry frame-ancestors; the host's header does.
 */
export function interfaceContentPolicy(catalogueUrl: string): string {
  return [
    "default-src 'none'",
    "script-src 'self'",
    "style-src 'self'",
    "font-src 'self'",
    "img-src 'self' https:",
    "worker-src 'self'",
    `connect-src 'self' ${new URL(catalogueUrl).origin}`,
    "base-uri 'none'",
    "form-action 'none'",
  ].join('; ');
}

/**
 * Puts the policy first in the document's head, before the scripts and styles the build adds, since
 * a policy in a meta tag covers only what comes after it. The development server goes without: its
 * styles arrive as inline style elements.
 */
export function contentPolicyPlugin(catalogueUrl: string): Plugin {
  return {
    name: 'inkvoyage-content-policy',
    apply: 'build',
    transformIndexHtml: () => [
      {
        tag: 'meta',
        attrs: { 'http-equiv': 'Content-Security-Policy', content: interfaceContentPolicy(catalogueUrl) },
        injectTo: 'head-prepend',
      },
    ],
  };
}
