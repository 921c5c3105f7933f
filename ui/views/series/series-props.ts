// What the series view is given, and the context it hands an issue it opens.
import type { FavouriteEntry } from '../../library/types';
import type { SeriesDetail } from '../../site/types';

/** The series view an issue was opened from, kept so the reader can go back without a fetch. */
export interface SeriesContext {
  slug: string;
  title: string;
  data: SeriesDetail;
}

export interface SeriesViewProps {
  slug: string;
  navTitle: string;
  data: SeriesDetail;
  favs: FavouriteEntry[];
  onBack(): void;
  onOpenIssue(link: string, title: string, context: SeriesContext): void;
  onToggleSave(entry: FavouriteEntry): void;
}
