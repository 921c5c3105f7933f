#!/usr/bin/env node
// What the built interface loads before its first frame: the document's module script with every
// chunk it imports statically (dynamic import() and workers load later), and its style sheets.
// Prints raw and gzip sizes.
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

/** The files loaded before the first frame, by kind, with their raw and gzip sizes in bytes. */
export function firstFrameBytes(distDir) {
  const dist = resolve(distDir);
  const html = readFileSync(join(dist, 'index.html'), 'utf8');
  const entries = attributeValues(html, 'script', (tag) => /type="module"/.test(tag), 'src');
  const styles = attributeValues(html, 'link', (tag) => /rel="stylesheet"/.test(tag), 'href');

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
  const measure = (files) =>
    [...files].map((file) => {
      const bytes = readFileSync(file);
      return { file: file.slice(dist.length + 1), raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
    });
  const sum = (list, key) => list.reduce((total, item) => total + item[key], 0);
  const js = measure(scripts);
  const css = measure(styles.map((href) => join(dist, href.replace(/^\//, ''))));
  return {
    js,
    css,
    jsRaw: sum(js, 'raw'),
    jsGzip: sum(js, 'gzip'),
    cssRaw: sum(css, 'raw'),
    cssGzip: sum(css, 'gzip'),
  };
}

export function describeFirstFrameBytes(sizes) {
  const kb = (bytes) => `${(bytes / 1000).toFixed(1)} KB`; // decimal kilobytes
  return (
    `before the first frame: JS ${kb(sizes.jsRaw)} (${kb(sizes.jsGzip)} gzip) in ${sizes.js.length} file(s), ` +
    `CSS ${kb(sizes.cssRaw)} (${kb(sizes.cssGzip)} gzip)`
  );
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const i = process.argv.indexOf('--dist');
  const dist = i > 0 ? process.argv[i + 1] : 'build/bench/dist';
  const sizes = firstFrameBytes(dist);
  for (const item of [...sizes.js, ...sizes.css]) {
    console.log(`${item.file}: ${item.raw} bytes, ${item.gzip} gzip`);
  }
  console.log(describeFirstFrameBytes(sizes));
}
