import { describe, expect, it } from 'vitest';
import { attributeValue, elementText, parseHtml, queryAll, queryFirst } from './html';

describe('page parsing', () => {
  it('treats noscript content as text, as a browser with scripting does', () => {
    const doc = parseHtml(
      '<body><noscript><img src="https://x.test/adblock.png"><a href="/category/x/">X</a></noscript><img src="a.jpg"></body>',
    );
    expect(queryAll(doc, 'img').map((img) => img.attribs['src'])).toEqual(['a.jpg']);
    expect(queryAll(doc, 'a')).toEqual([]);
  });

  it('applies the HTML5 error recovery and decodes character references', () => {
    const doc = parseHtml('<table><a href="x&amp;y">A &lt;b&gt;</a><tr><td>cell</table><p>one<p>two');
    const link = queryFirst(doc, 'a')!;
    expect(link.attribs['href']).toBe('x&y');
    expect(elementText(link)).toBe('A <b>');
    // The stray link is moved before the table; paragraphs close each other.
    expect(queryAll(doc, 'p').map((p) => elementText(p))).toEqual(['one', 'two']);
  });

  it('does not look inside template content', () => {
    const doc = parseHtml('<template><img src="hidden.jpg"></template><img src="shown.jpg">');
    expect(queryAll(doc, 'img').map((img) => img.attribs['src'])).toEqual(['shown.jpg']);
  });

  it('matches class names without regard to case only in quirks mode', () => {
    const markup = '<ul class="List-Story"><li>x</li></ul>';
    expect(queryAll(parseHtml(markup), 'ul.list-story')).toHaveLength(1);
    expect(queryAll(parseHtml(`<!DOCTYPE html>${markup}`), 'ul.list-story')).toHaveLength(0);
  });

  it.each([
    ['tab, LF, FF, CR and space', 'a\tlist-story\nb\fc\rd e', true],
    ['a no-break space, which is part of the class', 'a\u00a0list-story', false],
    ['U+2000, which is part of the class', 'list-story\u2000b', false],
    ['U+3000 and the byte-order mark', '\u3000list-story\ufeff', false],
    ['a vertical tab, which is not HTML whitespace', 'a\vlist-story', false],
    ['the class alone between no-break spaces and ASCII spaces', '\u00a0x list-story \u00a0', true],
  ])('splits class lists on ASCII whitespace only: %s', (_name, classes, matches) => {
    const doc = parseHtml(`<!DOCTYPE html><ul class="${classes}"><li>x</li></ul>`);
    expect(queryAll(doc, 'ul.list-story')).toHaveLength(matches ? 1 : 0);
    expect(queryAll(doc, 'ul[class~="list-story"]')).toHaveLength(matches ? 1 : 0);
  });

  it('finds a class name that holds a no-break space only with that space', () => {
    const doc = parseHtml('<!DOCTYPE html><p class="cat-title\u00a0x other">t</p>');
    expect(queryAll(doc, '.cat-title')).toHaveLength(0);
    expect(queryAll(doc, '.x')).toHaveLength(0);
    expect(queryAll(doc, '.cat-title\\a0x')).toHaveLength(1);
    expect(queryAll(doc, '.other')).toHaveLength(1);
    expect(queryAll(doc, '[class~=""]')).toHaveLength(0);
  });

  it('ignores the case of class names in quirks mode, and only ASCII letters', () => {
    const quirks = parseHtml('<p class="Cover-ÉTÉ">x</p>');
    expect(queryAll(quirks, 'p.cover-ÉTÉ')).toHaveLength(1);
    expect(queryAll(quirks, 'p.cover-été')).toHaveLength(0);
    expect(queryAll(parseHtml('<!DOCTYPE html><p class="A">x</p>'), 'p[class~=a i]')).toHaveLength(1);
  });

  it('searches trees nested far deeper than the call stack', () => {
    const depth = 30_000;
    const doc = parseHtml(`${'<span>'.repeat(depth)}<b class="x">found</b>`);
    expect(queryFirst(doc, 'ul.missing')).toBeNull();
    expect(queryAll(doc, 'span b.x').map((b) => elementText(b))).toEqual(['found']);
  });

  it('queries beneath the given element only, in document order', () => {
    const doc = parseHtml('<div id="a"><p>1</p><div><p>2</p></div></div><p>3</p>');
    const div = queryFirst(doc, 'div')!;
    expect(queryAll(div, 'p').map((p) => elementText(p))).toEqual(['1', '2']);
    expect(queryFirst(div, 'div')!.attribs['id']).toBeUndefined();
  });
});

describe('element text', () => {
  it('joins all text beneath the element, adds nothing at boundaries and leaves out comments', () => {
    const doc = parseHtml('<p>a<br>b<!-- note --><span> c<em>d</em></span>&nbsp;</p>');
    expect(elementText(queryFirst(doc, 'p')!)).toBe('ab cd\u00a0');
  });

  it('stops early once enough text is gathered', () => {
    const doc = parseHtml('<p>Gen<b>res:</b> long tail of text</p>');
    expect(elementText(queryFirst(doc, 'p')!, 7)).toBe('Genres:');
  });

  it('survives nesting far deeper than the call stack', () => {
    const depth = 50_000;
    const doc = parseHtml(`<p>${'<span>'.repeat(depth)}deep${'</span>'.repeat(depth)}</p>`);
    expect(elementText(queryFirst(doc, 'p')!)).toBe('deep');
  });
});

describe('attribute values', () => {
  it('treats absent and empty attributes alike and keeps whitespace', () => {
    const [a, b, c] = queryAll(parseHtml('<img><img src=""><img src=" x ">'), 'img');
    expect(attributeValue(a!, 'src')).toBeUndefined();
    expect(attributeValue(b!, 'src')).toBeUndefined();
    expect(attributeValue(c!, 'src')).toBe(' x ');
  });
});
