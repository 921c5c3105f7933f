// What the reader is given: the issue and the shell's back and record actions.
import type { ReadingPosition } from './reading-position';

export interface ReaderViewProps {
  title: string;
  images: string[];
  slug: string;
  onBack(): void;
  onRecordRead?: () => void;
  /** Where to open the issue (after the page was loaded again); the top when absent. */
  startAt?: ReadingPosition;
  /** Told where the reader is while the pages scroll, a few times a second at most. */
  onReadingPosition?: (position: ReadingPosition) => void;
}
