import type { SearchHit } from '../../site/types';
import { isSeriesSlug } from '../../site';

export type SearchFilterId = 'all' | 'series' | 'issues' | 'action' | 'horror' | 'scifi';

export interface SearchChip {
  id: SearchFilterId;
  label: string;
}

export const searchChips: readonly SearchChip[] = [
  { id: 'all', label: 'All' },
  { id: 'series', label: 'Series' },
  { id: 'issues', label: 'Issues' },
  { id: 'action', label: 'Action' },
  { id: 'horror', label: 'Horror' },
  { id: 'scifi', label: 'Sci-Fi' },
];

function passes(hit: SearchHit, filter: SearchFilterId): boolean {
  // Hits carry no genres, so the genre chips can only look at the title.
  const title = hit.title.toLowerCase();
  switch (filter) {
    case 'all':
      return true;
    case 'series':
      return isSeriesSlug(hit.link);
    case 'issues':
      return !isSeriesSlug(hit.link);
    case 'action':
      return title.includes('action');
    case 'horror':
      return title.includes('horror');
    case 'scifi':
      return title.includes('sci') || title.includes('space');
  }
}

/** The hits the chip lets through, in their order. */
export function filterSearchResults(hits: readonly SearchHit[], filter: SearchFilterId): SearchHit[] {
  return hits.filter((hit) => passes(hit, filter));
}
