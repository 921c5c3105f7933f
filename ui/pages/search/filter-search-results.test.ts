import { describe, expect, it } from 'vitest';
import type { SearchHit } from '../../site/types';
import { filterSearchResults, searchChips, type SearchFilterId } from './filter-search-results';

const hits: SearchHit[] = [
  { link: 'category/space-riders/', title: 'Space Riders' },
  { link: 'science-team-1/', title: 'Science Team #1' },
  { link: 'category/action-jack/', title: 'ACTION Jack' },
  { link: 'horror-house-2/', title: 'The Horror House #2' },
  { link: 'plain-issue/', title: 'Plain Issue' },
  { link: 'xcategory/odd/', title: 'Odd Link' },
];

describe('filterSearchResults', () => {
  const cases: [SearchFilterId, string[]][] = [
    ['all', ['Space Riders', 'Science Team #1', 'ACTION Jack', 'The Horror House #2', 'Plain Issue', 'Odd Link']],
    ['series', ['Space Riders', 'ACTION Jack']],
    ['issues', ['Science Team #1', 'The Horror House #2', 'Plain Issue', 'Odd Link']],
    ['action', ['ACTION Jack']],
    ['horror', ['The Horror House #2']],
    ['scifi', ['Space Riders', 'Science Team #1']],
  ];
  it.each(cases)('chip %s keeps the matching hits in order', (filter, titles) => {
    expect(filterSearchResults(hits, filter).map((h) => h.title)).toEqual(titles);
  });

  it('offers the chips in display order', () => {
    expect(searchChips.map((c) => c.label)).toEqual(['All', 'Series', 'Issues', 'Action', 'Horror', 'Sci-Fi']);
  });
});
