// The generated catalogue: twenty series, the same on every run (a seeded generator), with a few
// series whose sizes or contents exercise the reader's edges. Slugs here are written without the
// site's origin; the markup module makes them absolute.

export const CATALOGUE_SEED = 0x1c0b1e;

/** The named series the end-to-end tests rely on. */
export const SPECIAL = Object.freeze({
  longArchive: 'long-archive', // 1000 issues
  fortyWinks: 'forty-winks', // issue forty-winks-001 has 40 pages
  blankSlate: 'blank-slate', // issue blank-slate-001 has no page images
  hostile: 'hostile-tales', // scraped text full of markup, javascript: URLs
});

export const HOSTILE_TITLE = 'Hostile <img src=x onerror=alert(\'xss\')> Tales';

const ADJECTIVES = [
  'Night', 'Iron', 'Silver', 'Crimson', 'Hollow', 'Last', 'Quiet', 'Broken', 'Electric', 'Paper',
  'Midnight', 'Savage', 'Golden', 'Distant', 'Rusty', 'Velvet', 'Northern', 'Hidden',
];
const NOUNS = [
  'Watch', 'Harbor', 'Signal', 'Garden', 'Comet', 'Legion', 'Frontier', 'Lantern', 'Circus', 'Engine',
  'Orchard', 'Tide', 'Voyage', 'Citadel', 'Mirror', 'Falcon', 'Archive', 'Parade',
];
const PUBLISHERS = ['Star Press', 'Nova Comics', 'Harbor House', 'Red Kite', 'Lantern Works', 'Blue Ox'];
const GENRES = [
  'Action', 'Adventure', 'Comedy', 'Drama', 'Fantasy', 'Horror', 'Mystery', 'Romance', 'Sci-Fi',
  'Superhero', 'Thriller', 'Western',
];
const SENTENCES = [
  'A city that never sleeps hides a secret under every street lamp.',
  'Two rivals discover they have been fighting the same enemy all along.',
  'When the last ship leaves port, someone has to stay behind and keep the lights on.',
  'An old map, a missing brother and a storm that will not end.',
  'Nobody reads the letters any more, until one of them answers back.',
  'The circus arrives at midnight and leaves with one more performer than it came with.',
  'A detective with no memory follows clues she left for herself.',
  'Every hundred years the garden wakes up hungry.',
];

function mulberry32(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function slugify(text) {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
}

export function issueNumber(n) {
  return String(n).padStart(3, '0');
}

function makeIssues(seriesSlug, baseName, year, count, pagesFor) {
  const issues = [];
  for (let n = 1; n <= count; n++) {
    const number = issueNumber(n);
    issues.push({
      slug: `${seriesSlug}-${number}`,
      title: year ? `${baseName} ${number} (${year})` : `${baseName} ${number}`,
      number: n,
      pages: pagesFor(n),
    });
  }
  return issues;
}

function buildCatalogue(seed) {
  const random = mulberry32(seed);
  const pick = (list) => list[Math.floor(random() * list.length)];
  const between = (lo, hi) => lo + Math.floor(random() * (hi - lo + 1));
  const genresOf = () => {
    const chosen = new Set();
    const count = between(1, 4);
    while (chosen.size < count) chosen.add(pick(GENRES));
    return [...chosen].join(', ');
  };
  const describe = () => {
    const paragraphs = [];
    const count = between(1, 3);
    for (let i = 0; i < count; i++) paragraphs.push(`${pick(SENTENCES)} ${pick(SENTENCES)}`);
    return paragraphs;
  };
  const normalPages = () => between(4, 12);

  const series = [];
  const taken = new Set(Object.values(SPECIAL));
  const addNormal = () => {
    let baseName;
    let year;
    let slug;
    do {
      baseName = `${pick(ADJECTIVES)} ${pick(NOUNS)}`;
      year = between(1985, 2026);
      slug = slugify(`${baseName} ${year}`);
    } while (taken.has(slug));
    taken.add(slug);
    series.push({
      slug,
      title: `${baseName} (${year})`,
      year,
      publisher: pick(PUBLISHERS),
      genres: genresOf(),
      description: describe(),
      issues: makeIssues(slug, baseName, year, between(3, 12), normalPages),
    });
  };

  for (let i = 0; i < 2; i++) addNormal();
  series.push({
    slug: SPECIAL.longArchive,
    title: 'The Long Archive',
    year: 1962,
    publisher: 'Harbor House',
    genres: 'Adventure, Mystery',
    description: ['A thousand issues and still going: the longest running series on the shelf.'],
    issues: makeIssues(SPECIAL.longArchive, 'The Long Archive', 0, 1000, () => 3),
  });
  for (let i = 0; i < 3; i++) addNormal();
  series.push({
    slug: SPECIAL.hostile,
    title: HOSTILE_TITLE,
    year: 2024,
    publisher: '<b>Bold</b> Press',
    genres: "Horror, <script>alert('xss')</script>",
    description: ["<script>alert('xss')</script> Scraped text is shown, never run."],
    hostile: true,
    issues: makeIssues(SPECIAL.hostile, 'Hostile Tales', 2024, 2, () => 3),
  });
  for (let i = 0; i < 3; i++) addNormal();
  series.push({
    slug: SPECIAL.fortyWinks,
    title: 'Forty Winks',
    year: 2021,
    publisher: 'Nova Comics',
    genres: 'Fantasy, Comedy',
    description: ['A dream that lasts forty pages.'],
    issues: makeIssues(SPECIAL.fortyWinks, 'Forty Winks', 0, 3, (n) => (n === 1 ? 40 : 6)),
  });
  for (let i = 0; i < 2; i++) addNormal();
  series.push({
    slug: SPECIAL.blankSlate,
    title: 'Blank Slate',
    year: 2019,
    publisher: 'Red Kite',
    genres: 'Drama',
    description: ['Its first issue was published without a single page.'],
    issues: makeIssues(SPECIAL.blankSlate, 'Blank Slate', 0, 3, (n) => (n === 1 ? 0 : 5)),
  });
  while (series.length < 20) addNormal();
  return series;
}

export const catalogue = Object.freeze(buildCatalogue(CATALOGUE_SEED));

const seriesBySlug = new Map(catalogue.map((s) => [s.slug, s]));
const issueBySlug = new Map();
for (const s of catalogue) for (const issue of s.issues) issueBySlug.set(issue.slug, { series: s, issue });

export function findSeries(slug) {
  return seriesBySlug.get(slug);
}

export function findIssue(slug) {
  return issueBySlug.get(slug);
}

/**
 * Series and issues whose titles hold every word of the query (hyphens count as spaces), among
 * the catalogue's series unless others are given.
 */
export function search(query, { maxIssues = 50, among = catalogue } = {}) {
  const words = query
    .toLowerCase()
    .split(/[-\s]+/)
    .filter((w) => w.length > 0);
  if (words.length === 0) return { series: [], issues: [] };
  const matches = (title) => {
    const lower = title.toLowerCase();
    return words.every((w) => lower.includes(w));
  };
  const series = among.filter((s) => matches(s.title));
  const issues = [];
  for (const s of among) {
    for (const issue of s.issues) {
      if (issues.length >= maxIssues) break;
      if (matches(issue.title)) issues.push({ series: s, issue });
    }
  }
  return { series, issues };
}
