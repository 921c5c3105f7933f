import type { ComponentChildren } from 'preact';

export interface ComicCardProps {
  /** What fills the cover area: an image, a CoverThumb or a fallback block. */
  cover: ComponentChildren;
  badge: 'series' | 'issue';
  title: string;
  meta?: string;
  tags?: readonly string[];
  onPress(): void;
}

/** The card the Home, Search and Favourites pages share. */
export function ComicCard({ cover, badge, title, meta, tags, onPress }: ComicCardProps) {
  return (
    <button type="button" class="shell-comic-card" onClick={onPress}>
      <div class="shell-comic-cover">
        {cover}
        <span class={`shell-badge shell-badge-${badge}`}>{badge === 'series' ? 'Series' : 'Issue'}</span>
      </div>
      <div class="shell-comic-info">
        <div class="shell-comic-title">{title}</div>
        {meta !== undefined && <div class="shell-comic-meta">{meta}</div>}
        {tags !== undefined && tags.length > 0 && (
          <div class="shell-comic-tags">
            {tags.map((tag, i) => (
              <span key={i} class="shell-tag">
                {tag}
              </span>
            ))}
          </div>
        )}
      </div>
    </button>
  );
}

export function CoverFallback({ text, variant }: { text: string; variant: string }) {
  return <div class={`shell-cover-fallback shell-cover-fallback-${variant}`}>{text}</div>;
}
