import { describe, expect, it } from 'vitest';
import { capturedPage } from './captured-pages';
import { splitGenres } from './genres';
import { parseIssueLinks, parseSeriesDetail, parseSeriesPage } from './series';

const base = 'https://readallcomics.com/';

describe('parseSeriesPage', () => {
  it('reads heading, body text, genres and cover', () => {
    const html =
      '<img src="/logo.png"><h1 class="entry-title"> Night\n Watch </h1>' +
      '<img src=" //img.test/cover.jpg"><div class="entry-content"><p>  First  </p><p> </p>' +
      '<div><p>Second <b>part</b></p></div><p>Genres: <strong> Action, Horror </strong></p></div>';
    expect(parseSeriesPage(html)).toEqual({
      title: 'Night\n Watch',
      description: 'First Second part Genres:  Action, Horror',
      genres: 'Action, Horror',
      coverImage: 'https://img.test/cover.jpg',
    });
  });

  it.each([
    ['a strong element', '<p>Genres: <strong>Action, Horror</strong> and more</p>', 'Action, Horror'],
    ['the text after the label', '<p>Genres:\u00a0 Action, Horror </p>', 'Action, Horror'],
    ['the text when the strong element is blank', '<p>Genres: Action<strong> </strong></p>', 'Action'],
    ['a label split across elements', '<p><b>Gen</b>res:<i>Drama</i></p>', 'Drama'],
    ['nothing for a lower-case label', '<p>genres: Action</p>', ''],
    ['nothing for a label after a space', '<p> Genres: Action</p>', ''],
    ['the first genre paragraph even when empty', '<p>Genres: </p><p>Genres: Action</p>', ''],
    ['nothing without a genre paragraph', '<div>Genres: Action</div>', ''],
  ])('takes genres from %s', (_name, body, genres) => {
    expect(parseSeriesPage(body).genres).toBe(genres);
  });

  it.each([
    ['one image', '<img src="a.jpg">', ''],
    ['a second image without src', '<img src="a.jpg"><img><img src="c.jpg">', ''],
    ['a second image with an empty src', '<img src="a.jpg"><img src=""><img src="c.jpg">', ''],
    ['a site-relative second image', '<img src="a.jpg"><img src="/b.jpg">', '/b.jpg'],
    ['a second image inside noscript', '<img src="a.jpg"><noscript><img src="b.jpg"></noscript>', ''],
    ['a decorative second image', '<img src="a.jpg"><img src="https://x.test/favicon.png">', 'https://x.test/favicon.png'],
  ])('takes the cover of a page with %s', (_name, body, cover) => {
    expect(parseSeriesPage(body).coverImage).toBe(cover);
  });

  it('leaves every field empty on a page without the markup', () => {
    expect(parseSeriesPage('<p>Hello</p>')).toEqual({ title: '', description: '', genres: '', coverImage: '' });
  });

  it('reads the captured series page', () => {
    const html = capturedPage('series-batman');
    const fields = parseSeriesPage(html);
    expect(fields.title).toBe('');
    expect(fields.genres).toBe('Action, Adventure, Fantasy, Superhero');
    expect(fields.coverImage).toMatch(/^https:\/\/2\.bp\.blogspot\.com\/EN3fjhrUKL6J6UD6/);
  });
});

describe('parseIssueLinks', () => {
  it('lists each link once even when lists nest, and the same page twice for two links', () => {
    const html =
      '<ul class="list-story"><ul class="list-story">' +
      `<li><a href="${base}some-issue-2/"> Issue 2 </a></li>` +
      `<li><a href="${base}some-issue-1/">Issue 1</a></li>` +
      `<li><a href="${base}some-issue-1/">Issue 1 again</a></li>` +
      '</ul></ul><ul class="list-story"><li><a href="/other-issue//">Other</a></li></ul>';
    expect(parseIssueLinks(html)).toEqual([
      { link: 'some-issue-2', title: 'Issue 2' },
      { link: 'some-issue-1', title: 'Issue 1' },
      { link: 'some-issue-1', title: 'Issue 1 again' },
      { link: '/other-issue', title: 'Other' },
    ]);
  });

  it.each([
    ['a base-URL link loses the prefix and trailing slashes', `${base}category/x/`, 'category/x'],
    ['the prefix goes once only', `${base}${base}x/`, 'https://readallcomics.com/x'],
    ['a site-relative link keeps its leading slash', '/some-issue/', '/some-issue'],
    ['another host stays a full URL', 'https://other.test/issue/', 'https://other.test/issue'],
    ['a link written with spaces is kept as written', ` ${base}x/`, ` ${base}x`],
    ['the prefix is compared case-sensitively', 'HTTPS://readallcomics.com/x/', 'HTTPS://readallcomics.com/x'],
  ])('%s', (_name, href, link) => {
    expect(parseIssueLinks(`<ul class="list-story"><li><a href="${href}">T</a></li></ul>`)).toEqual([
      { link, title: 'T' },
    ]);
  });

  it('skips links without an href, without text, or to the front page, and links outside the lists', () => {
    const html =
      '<a href="https://readallcomics.com/outside/">Outside</a><ul class="list-story">' +
      '<li><a>No href</a></li><li><a href="">Empty href</a></li><li><a href="https://readallcomics.com/x/"> <img alt="x"> </a></li>' +
      `<li><a href="${base}">Home</a></li><li><a href="/">Root</a></li></ul>`;
    expect(parseIssueLinks(html)).toEqual([]);
  });

  it('reads the 985 issues of the captured series page, each link element once', () => {
    const comics = parseIssueLinks(capturedPage('series-batman'));
    expect(comics).toHaveLength(985);
    expect(comics[0]).toEqual({ link: 'v4-009-2026', title: 'v4 009 (2026)' });
    for (const { link, title } of comics) {
      expect(link).toMatch(/^[a-z0-9-]+$/);
      expect(title).toBe(title.trim());
    }
    expect(new Set(comics.map((c) => c.link)).size).toBe(985);
  });
});

describe('splitGenres', () => {
  it.each([
    ['Action, , Horror,Drama ,', ['Action', 'Horror', 'Drama']],
    ['', []],
    [' , ,', []],
    ['action,Action,\u00a0Sci-Fi\u3000', ['action', 'Action', 'Sci-Fi']],
    ['Superhero', ['Superhero']],
  ])('%j gives %j', (text, tags) => {
    expect(splitGenres(text)).toEqual(tags);
  });
});
