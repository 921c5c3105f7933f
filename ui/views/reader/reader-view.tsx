import type { ReaderViewProps } from '../../shell/view-props';

// Placeholder until the view lands.
export function ReaderView(_props: ReaderViewProps) {
  return <div class="reader-root" />;
}
