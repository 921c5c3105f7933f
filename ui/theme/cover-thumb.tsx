import { useState } from 'preact/hooks';

export interface CoverThumbProps {
  /** No address (one the page may not load) leaves the placeholder, as a failed image does. */
  src: string | undefined;
  /** "series", or anything else for an issue. */
  kind: string;
}

function CoverThumbFrame({ src, kind }: CoverThumbProps) {
  const [loaded, setLoaded] = useState(false);
  const series = kind === 'series';
  return (
    <div class="tile-thumb">
      {!loaded && (
        <div
          class={`thumb-placeholder${series ? ' thumb-placeholder-series' : ''} thumb-placeholder-behind thumb-shimmer`}
          aria-hidden="true"
        >
          {series ? '📚' : '📄'}
        </div>
      )}
      <img
        class={loaded ? 'thumb-img thumb-img-loaded' : 'thumb-img'}
        src={src}
        alt=""
        loading="lazy"
        decoding="async"
        onLoad={() => setLoaded(true)}
      />
    </div>
  );
}

/**
 * A cover image that fades in over a shimmering placeholder. A new `src` is a new frame, so the
 * placeholder shows again and a late load event of the previous image cannot mark the new one
 * as loaded. A failed image never counts as loaded: the placeholder simply stays.
 */
export function CoverThumb(props: CoverThumbProps) {
  return <CoverThumbFrame key={props.src} {...props} />;
}
