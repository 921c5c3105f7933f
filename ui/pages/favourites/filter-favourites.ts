import type { FavouriteEntry } from '../../library/types';

export type GenreFilterId = 'all' | 'action' | 'horror' | 'superhero' | 'scifi' | 'mature';

export interface GenreChip {
  id: GenreFilterId;
  label: string;
}

export const genreChips: readonly GenreChip[] = [
  { id: 'all', label: 'All genres' },
  { id: 'action', label: 'Action' },
  { id: 'horror', label: 'Horror' },
  { id: 'superhero', label: 'Superhero' },
  { id: 'scifi', label: 'Sci-Fi' },
  { id: 'mature', label: 'Mature' },
];

// The chip id has no hyphen, but the site writes the genre as "Sci-Fi".
function genreText(id: Exclude<GenreFilterId, 'all'>): string {
  return id === 'scifi' ? 'sci-fi' : id;
}

/**
 * The favourites that pass both the free-text filter and the genre chip, in stored order.
 * The text is matched against the title and against the tags joined by spaces, so a query can
 * span two neighbouring tags ("horror sci" finds Horror, Sci-Fi).
 */
export function filterFavourites(
  list: readonly FavouriteEntry[],
  filterText: string,
  genre: GenreFilterId,
): FavouriteEntry[] {
  const query = filterText.trim().toLowerCase();
  const wanted = genre === 'all' ? null : genreText(genre);
  return list.filter((entry) => {
    if (
      query !== '' &&
      !entry.title.toLowerCase().includes(query) &&
      !entry.tags.join(' ').toLowerCase().includes(query)
    ) {
      return false;
    }
    return wanted === null || entry.tags.some((tag) => tag.toLowerCase().includes(wanted));
  });
}
