import { describe, expect, it } from 'vitest';
import { capturedPage } from './captured-pages';
import { parseLatestCatalogue, parseSearchResults, stripLabel } from './listing';

const base = 'https://readallcomics.com/';

describe('stripLabel', () => {
  it.each([
    ['Publisher:  Star   Press', 'publisher:', 'Star Press'],
    ['PUBLISHER:Nova', 'publisher:', 'Nova'],
    ['publisher:', 'publisher:', ''],
    ['Publisher:', 'publisher:', ''],
    // The real front page puts a line break before each label.
    ['\nPublisher: Zenescope Entertainment', 'publisher:', 'Zenescope Entertainment'],
    ['\n  GeNrEs:\u00a0Action,\n Fantasy ', 'genres:', 'Action, Fantasy'],
    ['Star Press', 'publisher:', 'Star Press'],
    ['Publishers: X', 'publisher:', 'Publishers: X'],
    ['By Publisher: X', 'publisher:', 'By Publisher: X'],
    ['Genres: Publisher: X', 'publisher:', 'Genres: Publisher: X'],
    ['', 'genres:', ''],
  ])('%j without %j is %j', (text, pattern, expected) => {
    expect(stripLabel(text, pattern)).toBe(expected);
  });
});

interface ItemParts {
  title?: string;
  href?: string;
  bookHref?: string;
  cover?: string;
  alt?: string;
  extra?: string;
}

function item(parts: ItemParts): string {
  const book = parts.bookHref === undefined ? '' : `<a class="book-link" href="${parts.bookHref}">`;
  const img =
    parts.cover === undefined && parts.alt === undefined
      ? ''
      : `<img class="book-cover"${parts.cover === undefined ? '' : ` src="${parts.cover}"`} alt="${parts.alt ?? ''}">`;
  const title =
    parts.title === undefined ? '' : `<a class="cat-title" href="${parts.href ?? ''}">${parts.title}</a>`;
  return `<li>${book}${img}${book ? '</a>' : ''}<div class="cat-info">${title}${parts.extra ?? ''}</div></li>`;
}

const page = (...items: string[]) => `<html><body><ul class="list-story categories">${items.join('')}</ul></body></html>`;
const cover = 'https://img.test/c.jpg';

describe('parseLatestCatalogue', () => {
  it('reads a full row', () => {
    const html = page(
      item({
        title: '\n Night Watch ',
        href: `${base}category/night-watch/`,
        cover: '  //img.test/nw.jpg ',
        extra:
          '<div class="cat-publisher">\n<span>Publisher:</span> Star  Press</div>' +
          '<div class="cat-genres">\n<span>Genres:</span> Action, Horror</div>' +
          '<div class="cat-total-issues"><span>Year:</span> 2016 - <span class="issue-count">\n12 Issues\n</span></div>' +
          '<a class="latest-chapter" href="x"> Night Watch #12 </a>',
      }),
    );
    expect(parseLatestCatalogue(html)).toEqual([
      {
        title: 'Night Watch',
        seriesSlug: 'category/night-watch/',
        coverImageUrl: 'https://img.test/nw.jpg',
        publisher: 'Star Press',
        genres: 'Action, Horror',
        issueCountLabel: '12 Issues',
        latestIssueLabel: 'Night Watch #12',
      },
    ]);
  });

  it('leaves out missing optional fields and keeps labels that hold nothing as empty', () => {
    const [bare, empty] = parseLatestCatalogue(
      page(
        item({ title: 'A', href: `${base}category/a/`, cover }),
        item({
          title: 'B',
          href: `${base}category/b/`,
          cover,
          extra:
            '<div class="cat-publisher">Publisher:</div><div class="cat-genres"> Genres: </div>' +
            '<span class="issue-count">3 Issues</span><div class="cat-total-issues"><span class="issue-count"> </span></div>' +
            '<a class="latest-chapter"> </a>',
        }),
      ),
    );
    expect(bare).toEqual({ title: 'A', seriesSlug: 'category/a/', coverImageUrl: cover });
    expect(empty).toEqual({ title: 'B', seriesSlug: 'category/b/', coverImageUrl: cover, publisher: '', genres: '' });
  });

  it.each([
    [
      'takes the book link and the cover text when the title link is missing',
      [item({ bookHref: `${base}category/x/`, cover, alt: ' Cover Title ' })],
      [{ title: 'Cover Title', seriesSlug: 'category/x/' }],
    ],
    [
      'takes the book link when the title link has no href',
      [item({ title: 'T', href: '', bookHref: '/category/x/', cover })],
      [{ title: 'T', seriesSlug: 'category/x' }],
    ],
    [
      'skips a row that leads to an issue page',
      [item({ title: 'Issue', href: `${base}some-issue-1/`, cover })],
      [],
    ],
    [
      'skips a row of another host',
      [item({ title: 'Elsewhere', href: 'https://other.test/category/x/', cover })],
      [],
    ],
    [
      'skips a row without a title or cover text',
      [item({ title: ' ', href: `${base}category/x/`, cover, alt: '' })],
      [],
    ],
    [
      'keeps the first row of a series only',
      [
        item({ title: 'First', href: `${base}category/x/`, cover }),
        item({ title: 'Second', href: `${base}category/x/`, cover }),
      ],
      [{ title: 'First', seriesSlug: 'category/x/' }],
    ],
    [
      'lets a later row of a series through when the first has no cover',
      [
        item({ title: 'First', href: `${base}category/x/` }),
        item({ title: 'Second', href: `${base}category/x/`, cover }),
      ],
      [{ title: 'Second', seriesSlug: 'category/x/' }],
    ],
    [
      'drops rows whose cover is site-relative, empty or not http',
      [
        item({ title: 'A', href: `${base}category/a/`, cover: '/images/a.jpg' }),
        item({ title: 'B', href: `${base}category/b/`, cover: '' }),
        item({ title: 'C', href: `${base}category/c/`, cover: 'data:image/png;base64,AAAA' }),
        item({ title: 'D', href: `${base}category/d/`, cover: 'HTTP://img.test/d.jpg' }),
      ],
      [{ title: 'D', seriesSlug: 'category/d/' }],
    ],
    [
      'treats slugs with and without a trailing slash as different series',
      [
        item({ title: 'A', href: `${base}category/x/`, cover }),
        item({ title: 'B', href: `${base}category/x`, cover }),
      ],
      [
        { title: 'A', seriesSlug: 'category/x/' },
        { title: 'B', seriesSlug: 'category/x' },
      ],
    ],
  ])('%s', (_name, items, expected) => {
    const rows = parseLatestCatalogue(page(...items));
    expect(rows.map(({ title, seriesSlug }) => ({ title, seriesSlug }))).toEqual(expected);
  });

  it('reads only the direct items of the first series list', () => {
    const html =
      '<ul class="list-story categories">' +
      item({ title: 'Outer', href: `${base}category/outer/`, cover }).replace(
        '</li>',
        `<ul>${item({ title: 'Nested', href: `${base}category/nested/`, cover })}</ul></li>`,
      ) +
      '</ul><ul class="list-story categories">' +
      item({ title: 'Second list', href: `${base}category/second/`, cover }) +
      '</ul>';
    expect(parseLatestCatalogue(html).map((row) => row.title)).toEqual(['Outer']);
  });

  it('yields nothing without a series list', () => {
    const plain = `<ul class="list-story">${item({ title: 'A', href: `${base}category/a/`, cover })}</ul>`;
    expect(parseLatestCatalogue(plain)).toEqual([]);
    expect(parseLatestCatalogue('')).toEqual([]);
  });

  it('reads the captured front page', () => {
    const rows = parseLatestCatalogue(capturedPage('front-page'));
    expect(rows).toHaveLength(20);
    expect(rows[0]).toEqual({
      title: 'Grimm Fairy Tales: Animated One-Shot',
      seriesSlug: 'category/grimm-fairy-tales-animated-one-shot/',
      coverImageUrl: expect.stringMatching(/^https:\/\/2\.bp\.blogspot\.com\//),
      publisher: 'Zenescope Entertainment',
      genres: 'Action, Adventure, Fantasy',
      issueCountLabel: '1 Issues',
      latestIssueLabel: 'Full (2013)',
    });
    for (const row of rows) {
      expect(row.coverImageUrl).toMatch(/^https:\/\//);
      expect(row.seriesSlug).toMatch(/^category\/./);
      expect(row.publisher).toBeTruthy();
      expect(row.publisher).not.toMatch(/publisher|:|\s{2}/i);
      expect(row.genres).toBeTruthy();
      expect(row.genres).not.toMatch(/genres|:|\s{2}/i);
    }
    expect(new Set(rows.map((row) => row.seriesSlug)).size).toBe(20);
  });
});

const results = (...lists: string[]) => `<html><body>${lists.join('')}</body></html>`;

describe('parseSearchResults', () => {
  it.each([
    [
      'lists site links with their titles and keeps a trailing slash',
      '<ul class="list-story categories"><li><a href="https://readallcomics.com/category/night-watch/"> Night Watch </a></li>' +
        '<li><a href="https://readallcomics.com/night-watch-01/">Night Watch #1</a></li></ul>',
      [
        { link: 'category/night-watch/', title: 'Night Watch' },
        { link: 'night-watch-01/', title: 'Night Watch #1' },
      ],
    ],
    [
      'falls back to the title attribute, then to the image text',
      '<ul class="list-story categories"><li><a href="https://readallcomics.com/a/" title=" By title "></a>' +
        '<a href="https://readallcomics.com/b/"><img alt=" By image "></a>' +
        '<a href="https://readallcomics.com/c/"><img src="x.jpg"></a></li></ul>',
      [
        { link: 'a/', title: 'By title' },
        { link: 'b/', title: 'By image' },
      ],
    ],
    [
      'lists a page once, under the first link that has a title',
      '<ul class="list-story categories"><li><a href="https://readallcomics.com/a/"><img src="a.jpg"></a>' +
        '<a href="https://readallcomics.com/a/">Titled</a><a href="https://readallcomics.com/a/">Again</a></li></ul>',
      [{ link: 'a/', title: 'Titled' }],
    ],
    [
      'never lists site-relative links, other hosts, the front page or links outside items',
      '<ul class="list-story categories"><li><a href="/category/rel/">Relative</a>' +
        '<a href="https://other.test/category/x/">Other</a><a href="https://readallcomics.com/">Home</a>' +
        '<a href=" https://readallcomics.com/spaced/">Spaced</a><a>No href</a></li>' +
        '<a href="https://readallcomics.com/loose/">Loose</a></ul>',
      [],
    ],
    [
      'uses the plain lists when no series list exists',
      '<ul class="list-story"><li><a href="https://readallcomics.com/a/">A</a></li></ul>' +
        '<ul class="other list-story"><li><a href="https://readallcomics.com/b/">B</a></li></ul>',
      [
        { link: 'a/', title: 'A' },
        { link: 'b/', title: 'B' },
      ],
    ],
    [
      'ignores the plain lists when a series list exists',
      '<ul class="list-story"><li><a href="https://readallcomics.com/a/">A</a></li></ul>' +
        '<ul class="list-story categories"><li><a href="https://readallcomics.com/b/">B</a></li></ul>',
      [{ link: 'b/', title: 'B' }],
    ],
    [
      'visits nested items and lists once each, in page order',
      '<ul class="list-story categories"><li><a href="https://readallcomics.com/a/">A</a>' +
        '<ul class="list-story categories"><li><a href="https://readallcomics.com/b/">B</a></li></ul>' +
        '<a href="https://readallcomics.com/c/">C</a></li><li><a href="https://readallcomics.com/d/">D</a></li></ul>',
      [
        { link: 'a/', title: 'A' },
        { link: 'b/', title: 'B' },
        { link: 'c/', title: 'C' },
        { link: 'd/', title: 'D' },
      ],
    ],
  ])('%s', (_name, body, expected) => {
    expect(parseSearchResults(results(body))).toEqual(expected);
  });

  it('finds the rows of the front page, where the front-page parser needs covers', () => {
    const plain = '<ul class="list-story"><li><a href="https://readallcomics.com/category/a/">A</a></li></ul>';
    expect(parseSearchResults(plain)).toEqual([{ link: 'category/a/', title: 'A' }]);
    expect(parseLatestCatalogue(plain)).toEqual([]);
  });
});
