import type { SeriesViewProps } from '../../shell/view-props';

// Placeholder until the view lands.
export function SeriesView(_props: SeriesViewProps) {
  return <div class="main-scroll series-scroll" />;
}
