// Generated images: small SVG covers and pages, each showing what it is, so screenshots and
// end-to-end tests can tell pages apart without any network.
import { findIssue, findSeries } from './catalogue.mjs';

function escapeXml(text) {
  return String(text)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}

function hue(text) {
  let h = 0;
  for (const ch of text) h = (Math.imul(h, 31) + ch.codePointAt(0)) >>> 0;
  return h % 360;
}

function wrap(text, width) {
  const lines = [];
  let line = '';
  for (const word of text.split(/\s+/)) {
    if (line && (line + ' ' + word).length > width) {
      lines.push(line);
      line = word;
    } else {
      line = line ? `${line} ${word}` : word;
    }
  }
  if (line) lines.push(line);
  return lines.slice(0, 4);
}

export function cover(series) {
  const h = hue(series.slug);
  const lines = wrap(series.title, 14)
    .map((l, i) => `<text x="100" y="${120 + i * 26}" font-size="20" text-anchor="middle" fill="#fff">${escapeXml(l)}</text>`)
    .join('');
  return `<svg xmlns="http://www.w3.org/2000/svg" width="200" height="300" viewBox="0 0 200 300">
<rect width="200" height="300" fill="hsl(${h},55%,35%)"/>
<rect x="10" y="10" width="180" height="280" fill="none" stroke="#fff" stroke-width="3"/>
${lines}
<text x="100" y="270" font-size="14" text-anchor="middle" fill="#fff">${series.issues.length} issues</text>
</svg>
`;
}

function page(series, issue, n) {
  const h = hue(issue.slug);
  return `<svg xmlns="http://www.w3.org/2000/svg" width="800" height="1200" viewBox="0 0 800 1200">
<rect width="800" height="1200" fill="hsl(${h},30%,92%)"/>
<rect x="30" y="30" width="740" height="1140" fill="none" stroke="hsl(${h},50%,30%)" stroke-width="6"/>
<text x="400" y="560" font-size="160" text-anchor="middle" fill="hsl(${h},50%,30%)">${n}</text>
<text x="400" y="680" font-size="36" text-anchor="middle" fill="#333">${escapeXml(issue.title)}</text>
<text x="400" y="1120" font-size="28" text-anchor="middle" fill="#666">page ${n} of ${issue.pages}</text>
</svg>
`;
}

const logo = `<svg xmlns="http://www.w3.org/2000/svg" width="240" height="60" viewBox="0 0 240 60">
<rect width="240" height="60" fill="#222"/><text x="120" y="38" font-size="22" text-anchor="middle" fill="#fc0">Read All Comics</text>
</svg>
`;

/** The SVG text for a path of the site, or undefined when the path names no image. */
export function imageFor(path) {
  if (path === '/wp-content/uploads/2020/02/logo-main-1.svg') return logo;
  let m = /^\/images\/cover\/([a-z0-9-]+)\.svg$/.exec(path);
  if (m) {
    const series = findSeries(m[1]);
    return series ? cover(series) : undefined;
  }
  m = /^\/images\/page\/([a-z0-9-]+)\/([0-9]+)\.svg$/.exec(path);
  if (m) {
    const found = findIssue(m[1]);
    const n = Number(m[2]);
    if (!found || n < 1 || n > found.issue.pages) return undefined;
    return page(found.series, found.issue, n);
  }
  return undefined;
}
