import { describe, expect, it } from 'vitest';
import { absoluteImageUrl, slugFromUrl } from './url';

const base = 'https://readallcomics.com/';
// Every character of the site client's whitespace set.
const allWhitespace =
  '\t\n\v\f\r \u00a0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200a\u2028\u2029\u202f\u205f\u3000\ufeff';

describe('slugFromUrl', () => {
  it.each([
    ['a base-URL link keeps its closing slash', `${base}category/x/`, 'category/x/'],
    ['surrounding spaces are trimmed first', `  ${base}category/x/  `, 'category/x/'],
    ['the whole whitespace set is trimmed', `${allWhitespace}${base}batman-001/${allWhitespace}`, 'batman-001/'],
    ['the base URL alone is the empty slug', base, ''],
    ['a query stays part of the slug', `${base}?story=x&s=`, '?story=x&s='],
    ['a site-relative path loses its outer slashes', '/category/x/', 'category/x'],
    ['runs of outer slashes all go', '//category//', 'category'],
    ['inner slashes stay', '/category//x/', 'category//x'],
    ['only spaces give the empty slug', '     ', ''],
    ['the empty text gives the empty slug', '', ''],
    ['only slashes give the empty slug', '///', ''],
    ['another host keeps scheme and host', 'https://elsewhere.example/category/x/', 'https://elsewhere.example/category/x'],
    ['the base URL is matched case-sensitively', 'https://ReadAllComics.com/category/x/', 'https://ReadAllComics.com/category/x'],
    ['http is not the base URL', 'http://readallcomics.com/category/x/', 'http://readallcomics.com/category/x'],
    ['a character outside the set is not trimmed', '\u0085category/x/\u200b', '\u0085category/x/\u200b'],
  ])('%s', (_name, input, slug) => {
    expect(slugFromUrl(input)).toBe(slug);
  });
});

describe('absoluteImageUrl', () => {
  it.each([
    ['a protocol-relative URL gets https', '  //img.example/a.jpg', 'https://img.example/a.jpg'],
    ['whitespace of the whole set is trimmed', `${allWhitespace}//img.example/a.jpg${allWhitespace}`, 'https://img.example/a.jpg'],
    ['a site-relative path is unchanged', '/images/a.jpg', '/images/a.jpg'],
    ['an http URL is unchanged', 'http://img.example/a.jpg', 'http://img.example/a.jpg'],
    ['an https URL is only trimmed', ' https://img.example/a.jpg\n', 'https://img.example/a.jpg'],
    ['a relative path is unchanged', 'a.jpg', 'a.jpg'],
    ['the empty text stays empty', '', ''],
    ['whitespace alone becomes empty', ' \u00a0 ', ''],
    ['a single slash is not protocol-relative', '/x', '/x'],
    ['triple slash still starts with two', '///x', 'https:///x'],
  ])('%s', (_name, input, output) => {
    expect(absoluteImageUrl(input)).toBe(output);
  });
});
