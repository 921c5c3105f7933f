import type { SearchPageProps } from './search-props';
import { LinkCard } from '../comic-card';
import { FilterChips } from '../filter-chips';
import { filterSearchResults, searchChips } from './filter-search-results';
import './search-page.css';

/** "N results", and the query as typed so far when there is one. */
export function resultsCountText(count: number, query: string): string {
  const trimmed = query.trim();
  return trimmed === '' ? `${count} results` : `${count} results for “${trimmed}”`;
}

// A card keeps its key while its cover fills in or the chip changes, so its thumbnail is not
// rebuilt; a link the site lists twice gets a running number.
function cardKeys(links: string[]): string[] {
  const seen = new Map<string, number>();
  return links.map((link) => {
    const n = seen.get(link) ?? 0;
    seen.set(link, n + 1);
    return `${link}\n${n}`;
  });
}

export function SearchPage({
  searchQuery,
  searchResults,
  searchBusy,
  searchError,
  searchFilter,
  setSearchQuery,
  setSearchFilter,
  runSearch,
  openTarget,
}: SearchPageProps) {
  const shown = filterSearchResults(searchResults, searchFilter);
  const keys = cardKeys(shown.map((hit) => hit.link));
  return (
    <section class="shell-page">
      <header class="shell-page-header">
        <h1 class="shell-page-title" tabIndex={-1}>
          Search
        </h1>
        <p class="shell-page-subtitle">Find comics, series, and issues from your library</p>
      </header>
      <div class="shell-page-content">
        <div class="shell-search-bar">
          <input
            type="text"
            class="shell-search-input"
            placeholder="Search by title, author, publisher…"
            value={searchQuery}
            onInput={(event) => setSearchQuery(event.currentTarget.value)}
            onKeyDown={(event) => {
              if (event.key === 'Enter' && !event.isComposing) runSearch();
            }}
          />
          {/* The busy mark is only drawn: the button keeps its name for assistive technology. */}
          <button
            type="button"
            class="shell-search-btn"
            aria-label="Search"
            disabled={searchBusy}
            onClick={() => runSearch()}
          >
            {searchBusy ? '…' : 'Search'}
          </button>
        </div>
        <FilterChips label="Search filters" chips={searchChips} active={searchFilter} onSelect={setSearchFilter} />
        <p class="shell-results-count">{resultsCountText(shown.length, searchQuery)}</p>
        {searchError !== null && <p class="error">{searchError}</p>}
        <div class="shell-comics-grid" aria-busy={searchBusy ? 'true' : undefined}>
          {shown.map((hit, i) => (
            <LinkCard
              key={keys[i]}
              link={hit.link}
              title={hit.title}
              img={hit.img}
              fallback="search"
              focusKey={keys[i] ?? hit.link}
              onOpen={openTarget}
            />
          ))}
        </div>
      </div>
    </section>
  );
}
