import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadFavourites, normaliseFavourite, saveFavourites, toggleFavourite } from './favourites';
import { installFakes } from './testing-fakes';
import type { FavouriteEntry } from './types';

afterEach(() => {
  vi.unstubAllGlobals();
});

const batman: FavouriteEntry = {
  title: 'Batman',
  link: 'category/batman/',
  img: 'https://img.example/batman.jpg',
  tags: ['Action', 'Superhero'],
};
const saga: FavouriteEntry = { title: 'Saga', link: 'category/saga/', tags: [] };
const spawn: FavouriteEntry = { title: 'Spawn', link: 'category/spawn/', tags: ['Horror'] };

describe('normaliseFavourite', () => {
  it.each([
    ['null', null],
    ['a text', 'category/batman/'],
    ['a number', 7],
    ['a boolean', true],
    ['an array', ['Batman', 'category/batman/']],
    ['no title', { link: 'category/batman/' }],
    ['no link', { title: 'Batman' }],
    ['a blank title', { title: '  \u00a0 ', link: 'category/batman/' }],
    ['a null link', { title: 'Batman', link: null }],
    ['an object title', { title: { text: 'Batman' }, link: 'category/batman/' }],
    ['an array link', { title: 'Batman', link: ['category/batman/'] }],
  ])('rejects %s', (_name, element) => {
    expect(normaliseFavourite(element)).toBeUndefined();
  });

  it.each([
    [
      'trims title, link and img',
      { title: ' Batman\n', link: '\tcategory/batman/ ', img: ' https://img.example/b.jpg ', tags: [] },
      { title: 'Batman', link: 'category/batman/', img: 'https://img.example/b.jpg', tags: [] },
    ],
    [
      'takes numbers and booleans in their plain text form',
      { title: 1602, link: true, img: 2.5, tags: [0, false] },
      { title: '1602', link: 'true', img: '2.5', tags: ['0', 'false'] },
    ],
    [
      'leaves out an img of spaces',
      { title: 'A', link: 'a', img: '   ', tags: ['X'] },
      { title: 'A', link: 'a', tags: ['X'] },
    ],
    ['leaves out an empty img', { title: 'A', link: 'a', img: '' }, { title: 'A', link: 'a', tags: [] }],
    ['leaves out a null img', { title: 'A', link: 'a', img: null }, { title: 'A', link: 'a', tags: [] }],
    ['leaves out an object img', { title: 'A', link: 'a', img: { src: 'x' } }, { title: 'A', link: 'a', tags: [] }],
    ['gives empty tags for missing tags', { title: 'A', link: 'a' }, { title: 'A', link: 'a', tags: [] }],
    ['gives empty tags for a text', { title: 'A', link: 'a', tags: 'Action, Horror' }, { title: 'A', link: 'a', tags: [] }],
    [
      'drops blank, null, object and array tags in order',
      { title: 'A', link: 'a', tags: [' Action ', '', null, '  ', { g: 1 }, ['Horror'], 'Sci-Fi'] },
      { title: 'A', link: 'a', tags: ['Action', 'Sci-Fi'] },
    ],
    [
      'drops other members',
      { extra: 1, tags: [], link: 'a', title: 'A', img: 'i', updatedAt: 'x' },
      { title: 'A', link: 'a', img: 'i', tags: [] },
    ],
  ])('%s', (_name, element, expected) => {
    const entry = normaliseFavourite(element);
    expect(entry).toEqual(expected);
    expect(Object.keys(entry ?? {})).toEqual(Object.keys(expected));
  });
});

describe('loadFavourites', () => {
  it.each([
    ['nothing stored', null],
    ['an empty value', ''],
    ['a value that is not JSON', '[{"title":"Batman"'],
    ['an object', '{"title":"Batman","link":"category/batman/","tags":[]}'],
    ['a text', '"[]"'],
    ['1 MB of garbage', '\u0000x{['.repeat(1 << 18)],
    ['deeply nested arrays', '['.repeat(200_000) + ']'.repeat(200_000)],
  ])('loads %s as an empty list', (_name, stored) => {
    const { storage } = installFakes(false);
    if (stored !== null) storage.values.set('comic_favs_v2', stored);
    expect(loadFavourites()).toEqual([]);
  });

  it('loads an empty list when the storage refuses to be read', () => {
    const { storage } = installFakes(false);
    storage.values.set('comic_favs_v2', JSON.stringify([saga]));
    storage.refuseReads = true;
    expect(loadFavourites()).toEqual([]);
  });

  it('drops bad elements one by one and keeps the rest in order, duplicates included', () => {
    const { storage } = installFakes(false);
    storage.values.set(
      'comic_favs_v2',
      JSON.stringify([saga, null, { title: 'No link' }, batman, 'x', { ...saga, img: ' ' }, [[[]]]]),
    );
    expect(loadFavourites()).toEqual([saga, batman, saga]);
  });

  it('has no cap', () => {
    const { storage } = installFakes(false);
    const many = Array.from({ length: 100 }, (_, i) => ({ title: `Series ${i}`, link: `category/s-${i}/`, tags: [] }));
    storage.values.set('comic_favs_v2', JSON.stringify(many));
    expect(loadFavourites()).toEqual(many);
  });
});

describe('saveFavourites', () => {
  it('writes the whole list as compact JSON, members in a fixed order', () => {
    const { storage } = installFakes(false);
    const reordered = {
      tags: ['Ação', 'Ужас'],
      img: 'https://img.example/ö.jpg',
      link: 'category/o/',
      title: 'Ö — 東京',
    };
    saveFavourites([batman, saga, reordered]);
    expect(storage.values.get('comic_favs_v2')).toBe(
      '[{"title":"Batman","link":"category/batman/","img":"https://img.example/batman.jpg","tags":["Action","Superhero"]},' +
        '{"title":"Saga","link":"category/saga/","tags":[]},' +
        '{"title":"Ö — 東京","link":"category/o/","img":"https://img.example/ö.jpg","tags":["Ação","Ужас"]}]',
    );
    expect(loadFavourites()).toEqual([batman, saga, reordered]);
  });

  it('writes an empty list as []', () => {
    const { storage } = installFakes(false);
    saveFavourites([]);
    expect(storage.values.get('comic_favs_v2')).toBe('[]');
  });

  it('replaces an unreadable value with the new list alone', () => {
    const { storage } = installFakes(false);
    storage.values.set('comic_favs_v2', 'garbage');
    saveFavourites(toggleFavourite(loadFavourites(), spawn));
    expect(storage.values.get('comic_favs_v2')).toBe('[{"title":"Spawn","link":"category/spawn/","tags":["Horror"]}]');
  });

  it('throws a refused write to the caller and keeps the old value', () => {
    const { storage } = installFakes(false);
    storage.values.set('comic_favs_v2', '[]');
    storage.refuseWrites = true;
    expect(() => saveFavourites([saga])).toThrow(/quota/);
    expect(storage.values.get('comic_favs_v2')).toBe('[]');
  });

  it('never reaches the host, even inside it', () => {
    const { host } = installFakes(true);
    saveFavourites([saga]);
    loadFavourites();
    expect(host.calls).toEqual([]);
  });
});

describe('toggleFavourite', () => {
  it('appends, removes, and appends again at the end', () => {
    const start = Object.freeze([batman, saga]) as FavouriteEntry[];
    const added = toggleFavourite(start, spawn);
    expect(added).toEqual([batman, saga, spawn]);
    const removed = toggleFavourite(added, { ...batman, title: 'Other title', tags: [] });
    expect(removed).toEqual([saga, spawn]);
    expect(toggleFavourite(removed, batman)).toEqual([saga, spawn, batman]);
    expect(start).toEqual([batman, saga]);
  });

  it('removes only the first entry with the link, so the series still shows as saved', () => {
    const list = [saga, batman, spawn, { ...batman, title: 'Batman (again)' }];
    const result = toggleFavourite(list, batman);
    expect(result).toEqual([saga, spawn, { ...batman, title: 'Batman (again)' }]);
    expect(result.some((entry) => entry.link === batman.link)).toBe(true);
  });

  it('compares links exactly', () => {
    const result = toggleFavourite([batman], { ...batman, link: 'category/Batman/' });
    expect(result.map((entry) => entry.link)).toEqual(['category/batman/', 'category/Batman/']);
  });
});
