// What the Search page draws and the actions it may call.
import type { SearchHit } from '../../site/types';
import type { SearchFilterId } from './filter-search-results';

export interface SearchPageProps {
  searchQuery: string;
  searchResults: SearchHit[];
  searchBusy: boolean;
  searchError: string | null;
  searchFilter: SearchFilterId;
  setSearchQuery(query: string): void;
  setSearchFilter(filter: SearchFilterId): void;
  runSearch(): void;
  openTarget(slug: string, title: string): void;
}
