// What the reader is given: the issue and the shell's back and record actions.

export interface ReaderViewProps {
  title: string;
  images: string[];
  slug: string;
  onBack(): void;
  onRecordRead?: () => void;
}
