import { describe, expect, it } from 'vitest';
import { capturedPage } from './captured-pages';
import { findCoverImage, isUsableImageUrl } from './cover';

describe('isUsableImageUrl', () => {
  it.each([
    ['https://img.test/cover.jpg', true],
    ['  //img.test/cover.jpg ', true],
    ['http://img.test/header-logo.png', true],
    ['HTTPS://IMG.TEST/COVER.JPG', true],
    ['https://img.test/LOGO.png', false],
    ['https://img.test/Favicon.ico', false],
    ['https://img.test/wp-content/plugins/x.png', false],
    ['https://img.test/wp-content/uploads/logo-main-1.png', false],
    ['https://secure.gravatar.com/avatar/abc', false],
    ['https://img.test/wpincludes/js/x.png', false],
    ['https://img.test/wp-includes/js/x.png', true],
    ['https://img.test/spacer.gif', false],
    ['https://img.test/emoji/1f600.png', false],
    ['', false],
    ['   ', false],
    ['/images/a.jpg', false],
    ['data:image/png;base64,AAAA', false],
    ['ftp://img.test/a.jpg', false],
  ])('%j is usable: %s', (url, usable) => {
    expect(isUsableImageUrl(url)).toBe(usable);
  });
});

describe('findCoverImage', () => {
  it.each([
    [
      'an image of class book-cover before anything else',
      '<img src="https://a.test/1.jpg"><img src="https://2.bp.blogspot.com/p.jpg"><img class="x book-cover" src="//c.test/cover.jpg">',
      'https://c.test/cover.jpg',
    ],
    [
      'the next step when the book cover is decoration',
      '<img class="book-cover" src="https://c.test/logo.png"><img src="https://a.test/1.jpg"><img src="https://a.test/2.jpg">',
      'https://a.test/2.jpg',
    ],
    [
      'the first usable image of a preferred host',
      '<img src="https://a.test/1.jpg"><img src="https://b.test/2.jpg"><img src="https://s3.AmazonAWS.com/c.jpg"><img src="https://2.bp.blogspot.com/d.jpg">',
      'https://s3.AmazonAWS.com/c.jpg',
    ],
    [
      'a preferred host in protocol-relative form',
      '<img src="https://a.test/1.jpg"><img src="https://b.test/2.jpg"><img src="//comicvine.test/c.jpg">',
      'https://comicvine.test/c.jpg',
    ],
    [
      'the second usable image otherwise',
      '<img src="/site/logo.png"><img src="https://a.test/1.jpg"><img src=""><img src="https://a.test/favicon.png"><img src="https://a.test/2.jpg"><img src="https://a.test/3.jpg">',
      'https://a.test/2.jpg',
    ],
    ['the only usable image', '<img src="https://a.test/logo-main.png"><img src="https://a.test/1.jpg">', 'https://a.test/1.jpg'],
    ['nothing without usable images', '<img src="/a.jpg"><img><noscript><img src="https://a.test/x.jpg"></noscript>', ''],
  ])('returns %s', (_name, html, cover) => {
    expect(findCoverImage(html)).toBe(cover);
  });

  it('finds the covers of the captured pages', () => {
    expect(findCoverImage(capturedPage('front-page'))).toMatch(/^https:\/\/2\.bp\.blogspot\.com\/pw\/AP1GczOhRivn/);
    expect(findCoverImage(capturedPage('series-batman'))).toMatch(/^https:\/\/2\.bp\.blogspot\.com\/EN3fjhrUKL6J6UD6/);
    expect(findCoverImage(capturedPage('issue-batman-v1-annual-001'))).toMatch(/^https:\/\//);
  });
});
