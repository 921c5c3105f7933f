import type { ComponentChildren } from 'preact';
import { useId } from 'preact/hooks';
import { CoverThumb } from '../theme/cover-thumb';
import { imageAddress, isSeriesSlug } from '../site';
import { cardDescription, metaLine } from './comic-card-text';
import { firstCharacters } from './text';

export interface ComicCardProps {
  /** What fills the cover area: an image, a CoverThumb or a fallback block. */
  cover: ComponentChildren;
  badge: 'series' | 'issue';
  title: string;
  /** The meta line's parts; an empty list shows "—", none shows no meta line. */
  meta?: readonly string[];
  tags?: readonly string[];
  /** Names the card among the page's controls, so focus can come back to it after a view closes. */
  focusKey: string;
  onPress(): void;
}

/**
 * The card the Home, Search and Favourites pages share. A screen reader hears its title as its
 * name and the rest as its description: read from its content, a card would be one long breath
 * that starts with the badge. The name still comes from the content (only the title is left
 * unhidden), so the name holds the card's most prominent text for voice control; a label set
 * apart from the content would be checked against every word on the card instead.
 */
export function ComicCard({ cover, badge, title, meta, tags, focusKey, onPress }: ComicCardProps) {
  const id = useId();
  const badgeText = badge === 'series' ? 'Series' : 'Issue';
  return (
    <button
      type="button"
      class="shell-comic-card"
      data-focus-key={focusKey}
      aria-describedby={`${id}-about`}
      onClick={onPress}
    >
      <div class="shell-comic-cover" aria-hidden="true">
        {cover}
        <span class={`shell-badge shell-badge-${badge}`}>{badgeText}</span>
      </div>
      <div class="shell-comic-info">
        <div class="shell-comic-title">{title}</div>
        {meta !== undefined && (
          <div class="shell-comic-meta" aria-hidden="true">
            {metaLine(meta)}
          </div>
        )}
        {tags !== undefined && tags.length > 0 && (
          <div class="shell-comic-tags" aria-hidden="true">
            {tags.map((tag, i) => (
              <span key={i} class="shell-tag">
                {tag}
              </span>
            ))}
          </div>
        )}
      </div>
      <span class="visually-hidden" id={`${id}-about`} aria-hidden="true">
        {cardDescription(badgeText, meta ?? [], tags ?? [])}
      </span>
    </button>
  );
}

export function CoverFallback({ text, variant }: { text: string; variant: string }) {
  return <div class={`shell-cover-fallback shell-cover-fallback-${variant}`}>{text}</div>;
}

export interface LinkCardProps {
  link: string;
  title: string;
  img?: string;
  /** The fallback gradient's variant, drawn when no cover is known. */
  fallback: string;
  tags?: readonly string[];
  focusKey: string;
  onOpen(link: string, title: string): void;
}

/**
 * The card of a page link (a search hit or a favourite): the cover thumbnail when a cover is known,
 * otherwise a gradient with the title's first 14 characters; the badge follows the link's kind.
 */
export function LinkCard({ link, title, img, fallback, tags, focusKey, onOpen }: LinkCardProps) {
  const series = isSeriesSlug(link);
  return (
    <ComicCard
      cover={
        img ? (
          <CoverThumb src={imageAddress(img)} kind={series ? 'series' : 'issue'} />
        ) : (
          <CoverFallback variant={fallback} text={firstCharacters(title, 14)} />
        )
      }
      badge={series ? 'series' : 'issue'}
      title={title}
      tags={tags}
      focusKey={focusKey}
      onPress={() => onOpen(link, title)}
    />
  );
}
