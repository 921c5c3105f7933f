import type { FavouritesPageProps } from '../../shell/view-props';

// Placeholder until the page lands.
export function FavouritesPage(_props: FavouritesPageProps) {
  return <section class="shell-page" />;
}
