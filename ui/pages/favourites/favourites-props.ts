// What the Favourites page draws and the actions it may call.
import type { FavouriteEntry } from '../../library/types';
import type { GenreFilterId } from './filter-favourites';

export interface FavouritesPageProps {
  favouritesList: FavouriteEntry[];
  favouritesFilter: string;
  genreFilter: GenreFilterId;
  setFavouritesFilter(text: string): void;
  setGenreFilter(filter: GenreFilterId): void;
  openTarget(slug: string, title: string): void;
}
