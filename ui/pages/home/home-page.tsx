import type { HomePageProps } from '../../shell/view-props';

// Placeholder until the page lands.
export function HomePage(_props: HomePageProps) {
  return <section class="shell-page" />;
}
