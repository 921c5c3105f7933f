import { describe, expect, it } from 'vitest';
import type { FavouriteEntry } from '../../library/types';
import { filterFavourites, type GenreFilterId } from './filter-favourites';

const list: FavouriteEntry[] = [
  { title: 'Night Terrors', link: 'category/night-terrors/', tags: ['Horror', 'Sci-Fi'] },
  { title: 'Star Cops', link: 'category/star-cops/', tags: ['scifi', 'Science Fiction'] },
  { title: 'Blast Radius', link: 'category/blast/', tags: ['Non-Action-Packed'] },
  { title: 'Cape Crusaders', link: 'category/capes/', tags: ['SUPERHERO', 'Mature Readers'] },
  { title: 'Loose Issue', link: 'loose-issue-1/', tags: [] },
  { title: 'Galaxy Girls', link: 'category/galaxy/', tags: ['SCI-FI Adventure', 'Action'] },
];

const titles = (entries: FavouriteEntry[]) => entries.map((e) => e.title);

describe('filterFavourites', () => {
  const cases: [string, string, GenreFilterId, string[]][] = [
    ['no filters keep everything in stored order', '', 'all', titles(list)],
    ['a query can span two neighbouring tags', 'horror sci', 'all', ['Night Terrors']],
    ['surrounding spaces and case are ignored', '   STAR cops  ', 'all', ['Star Cops']],
    ['a query matches tags as well as titles', 'mature', 'all', ['Cape Crusaders']],
    ['a blank query filters nothing', '   ', 'horror', ['Night Terrors']],
    ['chip Action passes a tag that holds the word inside a longer one', '', 'action', ['Blast Radius', 'Galaxy Girls']],
    ['chip Sci-Fi wants the hyphen, in any case', '', 'scifi', ['Night Terrors', 'Galaxy Girls']],
    ['chip Superhero ignores case', '', 'superhero', ['Cape Crusaders']],
    ['chip Mature matches a longer tag', '', 'mature', ['Cape Crusaders']],
    ['both filters must pass', 'girls', 'action', ['Galaxy Girls']],
    ['a query that passes with a chip that does not', 'star', 'scifi', []],
    ['no match at all', 'zzz', 'all', []],
  ];
  it.each(cases)('%s', (_name, text, genre, expected) => {
    expect(titles(filterFavourites(list, text, genre))).toEqual(expected);
  });

  it('lets an entry without tags through only the chip All genres', () => {
    const genres: GenreFilterId[] = ['action', 'horror', 'superhero', 'scifi', 'mature'];
    for (const genre of genres) {
      expect(titles(filterFavourites(list, 'loose', genre))).toEqual([]);
    }
    expect(titles(filterFavourites(list, 'loose', 'all'))).toEqual(['Loose Issue']);
  });
});
