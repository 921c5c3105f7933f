import type { FavouritesPageProps } from './favourites-props';
import { LinkCard } from '../comic-card';
import { FilterChips } from '../filter-chips';
import { filterFavourites, genreChips } from './filter-favourites';
import '../pages.css';
import './favourites-page.css';

const shownTagLimit = 8;

export const noFavouritesText = 'No favourites yet. Save a series from its detail page.';

export function FavouritesPage({
  favouritesList,
  favouritesFilter,
  genreFilter,
  setFavouritesFilter,
  setGenreFilter,
  openTarget,
}: FavouritesPageProps) {
  const shown = filterFavourites(favouritesList, favouritesFilter, genreFilter);
  return (
    <section class="shell-page">
      <header class="shell-page-header">
        <h1 class="shell-page-title" tabIndex={-1}>
          Favourites
        </h1>
        <p class="shell-page-subtitle">{favouritesList.length} saved comics</p>
      </header>
      <div class="shell-page-content">
        <div class="shell-filter-wrap">
          <svg
            class="shell-filter-icon"
            width="14"
            height="14"
            viewBox="0 0 24 24"
            fill="none"
            stroke="currentColor"
            stroke-width="2"
            aria-hidden="true"
          >
            <circle cx="11" cy="11" r="8" />
            <line x1="21" y1="21" x2="16.65" y2="16.65" />
          </svg>
          <input
            type="text"
            class="shell-filter-input"
            placeholder="Filter by title or tag…"
            value={favouritesFilter}
            onInput={(event) => setFavouritesFilter(event.currentTarget.value)}
          />
        </div>
        <FilterChips label="Genre filters" chips={genreChips} active={genreFilter} onSelect={setGenreFilter} />
        {shown.length === 0 ? (
          <p class="shell-catalog-status">{noFavouritesText}</p>
        ) : (
          <div class="shell-comics-grid">
            {shown.map((entry) => (
              <LinkCard
                key={entry.link}
                link={entry.link}
                title={entry.title}
                img={entry.img}
                fallback="favourite"
                tags={entry.tags.slice(0, shownTagLimit)}
                focusKey={entry.link}
                onOpen={openTarget}
              />
            ))}
          </div>
        )}
      </div>
    </section>
  );
}
