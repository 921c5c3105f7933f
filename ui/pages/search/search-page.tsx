import type { SearchPageProps } from '../../shell/view-props';

// Placeholder until the page lands.
export function SearchPage(_props: SearchPageProps) {
  return <section class="shell-page" />;
}
