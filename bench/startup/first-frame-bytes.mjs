#!/usr/bin/env node
// What the built interface loads before its first frame, and which of its script waits until
// after it: the document itself (with the markup and inline script it carries), its style sheets,
// the fonts it preloads, and the module scripts it names, each with every chunk it imports
// statically (dynamic import() and workers load later). A module script the document's inline
// script starts once the first frame is painted counts after it; a <script type="module"> tag of
// the document, before it. Prints raw and gzip sizes.
//
//   node bench/startup/first-frame-bytes.mjs [--dist build/bench/dist]

import { readFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

// Static imports only: `import"./a.js"` and `import{x}from"./a.js"` (also across line breaks);
// `import("./a.js")` is a later load and does not match.
const staticImport = /(?:^|[;}\n])\s*import\s*(?:[\w$*{}\s,]+?\s*from\s*)?["']([^"']+)["']/g;

function localPath(dist, from, specifier) {
  if (!specifier.startsWith('.') && !specifier.startsWith('/')) return null;
  const base = specifier.startsWith('/') ? dist : dirname(from);
  return join(base, specifier.startsWith('/') ? specifier.slice(1) : specifier);
}

function attributeValues(html, tag, test, attribute) {
  const found = [];
  for (const match of html.matchAll(new RegExp(`<${tag}\\b[^>]*>`, 'g'))) {
    if (!test(match[0])) continue;
    const value = new RegExp(`${attribute}="([^"]+)"`).exec(match[0]);
    if (value) found.push(value[1]);
  }
  return found;
}

/** The entry files and every chunk they import statically. */
function withStaticImports(dist, entries) {
  const scripts = new Set();
  const queue = entries.map((src) => join(dist, src.replace(/^\//, '')));
  while (queue.length > 0) {
    const file = queue.shift();
    if (scripts.has(file)) continue;
    scripts.add(file);
    for (const match of readFileSync(file, 'utf8').matchAll(staticImport)) {
      const next = localPath(dist, file, match[1]);
      if (next && next.endsWith('.js')) queue.push(next);
    }
  }
  return [...scripts];
}

/** The files loaded before and after the first frame, by kind, with raw and gzip sizes in bytes. */
export function firstFrameBytes(distDir) {
  const dist = resolve(distDir);
  const html = readFileSync(join(dist, 'index.html'), 'utf8');
  const inline = [...html.matchAll(/<script(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/g)].map((m) => m[1]).join('\n');
  const measure = (files) =>
    files.map((file) => {
      const bytes = readFileSync(file);
      return { file: file.slice(dist.length + 1), raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
    });
  const fromDist = (paths) => paths.map((path) => join(dist, path.replace(/^\//, '')));
  const parts = {
    document: measure([join(dist, 'index.html')]),
    css: measure(fromDist(attributeValues(html, 'link', (tag) => /rel="stylesheet"/.test(tag), 'href'))),
    fonts: measure(fromDist(attributeValues(html, 'link', (tag) => /rel="preload"/.test(tag) && /as="font"/.test(tag), 'href'))),
    js: measure(withStaticImports(dist, attributeValues(html, 'script', (tag) => /type="module"/.test(tag), 'src'))),
    jsAfter: measure(withStaticImports(dist, [...inline.matchAll(/["'](\/[\w/.-]+\.js)["']/g)].map((m) => m[1]))),
  };
  const sum = (list, key) => list.reduce((total, item) => total + item[key], 0);
  return Object.fromEntries(
    Object.entries(parts).map(([kind, list]) => [kind, { files: list, raw: sum(list, 'raw'), gzip: sum(list, 'gzip') }]),
  );
}

export function describeFirstFrameBytes(sizes) {
  const kb = (bytes) => `${(bytes / 1000).toFixed(1)} KB`; // decimal kilobytes
  const part = (name, { raw, gzip, files }) => `${name} ${kb(raw)} (${kb(gzip)} gzip) in ${files.length} file(s)`;
  return (
    `before the first frame: ${part('document', sizes.document)}, ${part('CSS', sizes.css)}, ` +
    `${part('preloaded fonts', sizes.fonts)}, ${part('JS', sizes.js)}; after it: ${part('JS', sizes.jsAfter)}`
  );
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const i = process.argv.indexOf('--dist');
  const dist = i > 0 ? process.argv[i + 1] : 'build/bench/dist';
  const sizes = firstFrameBytes(dist);
  for (const [kind, { files }] of Object.entries(sizes)) {
    for (const item of files) console.log(`${kind}: ${item.file}: ${item.raw} bytes, ${item.gzip} gzip`);
  }
  console.log(describeFirstFrameBytes(sizes));
}
