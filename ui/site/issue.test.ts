import { describe, expect, it } from 'vitest';
import { capturedPage } from './captured-pages';
import { findParentSeries, parseIssueImages } from './issue';

const base = 'https://readallcomics.com/';

describe('parseIssueImages', () => {
  it.each([
    [
      'drops images without a source, then the first (the logo)',
      '<img><img src="logo.png"><img src="a.jpg"><img src=""><img src="b.jpg"><img src="c.jpg">',
      ['a.jpg', 'b.jpg', 'c.jpg'],
    ],
    ['yields nothing for a single image', '<img src="logo.png">', []],
    ['yields nothing without images', '<p>No pages</p>', []],
    [
      'makes protocol-relative sources absolute and keeps the rest as written',
      '<img src="logo.png"><img src=" //img.test/1.jpg "><img src="/2.jpg"><img src="http://img.test/3.jpg">',
      ['https://img.test/1.jpg', '/2.jpg', 'http://img.test/3.jpg'],
    ],
    [
      'keeps repeats and turns a blank source into an empty entry',
      '<img src="logo.png"><img src="a.jpg"><img src="  "><img src="a.jpg">',
      ['a.jpg', '', 'a.jpg'],
    ],
    [
      'never sees images inside noscript',
      '<img src="logo.png"><noscript><img src="ad.png"></noscript><img src="a.jpg">',
      ['a.jpg'],
    ],
  ])('%s', (_name, html, images) => {
    expect(parseIssueImages(html)).toEqual(images);
  });

  it('lists the 86 pages of the captured issue page', () => {
    const images = parseIssueImages(capturedPage('issue-batman-v1-annual-001'));
    expect(images).toHaveLength(86);
    for (const url of images) {
      expect(url).toMatch(/^https:\/\//);
      expect(url).not.toMatch(/logo|chp-ads|icon\.png/i);
    }
  });
});

const series = (href: string, text: string) => `<a href="${href}">${text}</a>`;

describe('findParentSeries', () => {
  it.each([
    [
      'takes the higher score: ten per slug part plus the title length',
      series(`${base}category/hero-comics/`, 'Hero Comics') + series(`${base}category/night-watch-2016/`, 'Night Watch (2016)'),
      { slug: 'category/night-watch-2016/', title: 'Night Watch (2016)' },
    ],
    [
      'keeps the earlier of two equal scores',
      series(`${base}category/aa/`, 'Alpha') + series(`${base}category/bb/`, 'Bravo'),
      { slug: 'category/aa/', title: 'Alpha' },
    ],
    [
      'counts a trailing slash as a part',
      series('/category/longer-name/', 'Series A') + series(`${base}category/x/`, 'Series'),
      { slug: 'category/x/', title: 'Series' },
    ],
    [
      'collapses the title',
      series(`${base}category/x/`, '\n  Night\u00a0\u00a0 Watch  '),
      { slug: 'category/x/', title: 'Night Watch' },
    ],
    [
      'never chooses a one-character title',
      series(`${base}category/long-series-name/`, ' X ') + series(`${base}category/y/`, 'Yo'),
      { slug: 'category/y/', title: 'Yo' },
    ],
  ])('%s', (_name, html, expected) => {
    expect(findParentSeries(html)).toEqual(expected);
  });

  it.each([
    ['no links', '<p>Nothing</p>'],
    ['only issue links', series(`${base}batman-1/`, 'Batman #1')],
    ['a link of another host', series('https://other.test/category/x/', 'Elsewhere')],
    ['a link with category/ elsewhere in its path', series(`${base}tag/category/x/`, 'Tagged')],
    ['a link with Category/ in another case', series(`${base}Category/x/`, 'Upper')],
    ['a series link inside noscript', `<noscript>${series(`${base}category/x/`, 'Hidden')}</noscript>`],
    ['single-character titles only', series(`${base}category/x/`, 'X')],
  ])('yields nothing for %s', (_name, html) => {
    expect(findParentSeries(html)).toBeNull();
  });

  it('finds the series of the captured issue page', () => {
    expect(findParentSeries(capturedPage('issue-batman-v1-annual-001'))).toEqual({
      slug: 'category/batman/',
      title: 'Batman',
    });
  });
});
