import { catalogueBaseUrl } from '../../config';
import { imageAddress, splitGenres } from '../../site';
import type { HomePageProps } from './home-props';
import { ComicCard, CoverFallback } from '../comic-card';
import { catalogueMetaParts, continueFallbackText, continueMetaParts } from './card-text';
import '../pages.css';
import './home-page.css';

/** At most this many catalogue cards are built, whatever the site yields. */
const catalogueCardLimit = 8;
const catalogueHost = new URL(catalogueBaseUrl).hostname;

/** The status line while the catalogue loads. */
export const catalogueLoadingText = `Loading latest from ${catalogueHost}…`;
export const noCatalogueRowsText = 'No catalogue rows found.';

export function HomePage({
  continueList,
  catalogueRows,
  catalogueLoading,
  catalogueError,
  openTarget,
  openContinueEntry,
  selectTab,
}: HomePageProps) {
  return (
    <section class="shell-page shell-home">
      <div class="shell-page-content">
        <div class="shell-home-hero">
          <h1 class="shell-home-hero-title" tabIndex={-1}>
            Welcome back
          </h1>
          <p class="shell-home-hero-text">
            Pick up where you left off, or discover something new from your collection.
          </p>
          <button type="button" class="shell-home-hero-btn" onClick={() => selectTab('search')}>
            Browse library
          </button>
        </div>

        <h2 class="shell-section-label">Continue reading</h2>
        {continueList.length === 0 ? (
          <p class="shell-home-empty">Open an issue to build your continue list (up to 5).</p>
        ) : (
          <div class="shell-comics-grid shell-grid-fixed-4 shell-home-continue">
            {continueList.map((entry) => (
              <ComicCard
                key={`${entry.slug}\n${entry.updatedAt}`}
                cover={
                  entry.img ? (
                    <img src={imageAddress(entry.img)} alt="" />
                  ) : (
                    <CoverFallback variant="continue" text={continueFallbackText(entry.title)} />
                  )
                }
                badge="series"
                title={entry.title}
                meta={continueMetaParts(entry)}
                focusKey={`continue\n${entry.slug}`}
                onPress={() => openContinueEntry(entry)}
              />
            ))}
          </div>
        )}

        <h2 class="shell-section-label">Recently added</h2>
        {catalogueLoading && <p class="shell-catalog-status">{catalogueLoadingText}</p>}
        {catalogueError !== null && <p class="error">{catalogueError}</p>}
        {!catalogueLoading && catalogueError === null && catalogueRows.length === 0 && (
          <p class="shell-catalog-status">{noCatalogueRowsText}</p>
        )}
        <div class="shell-comics-grid shell-grid-fixed-4" aria-busy={catalogueLoading ? 'true' : undefined}>
          {catalogueRows.slice(0, catalogueCardLimit).map((row) => (
            <ComicCard
              key={row.seriesSlug}
              cover={<img src={imageAddress(row.coverImageUrl)} alt="" />}
              badge="series"
              title={row.title}
              meta={catalogueMetaParts(row)}
              tags={row.genres ? splitGenres(row.genres).slice(0, 4) : undefined}
              focusKey={`row\n${row.seriesSlug}`}
              onPress={() => openTarget(row.seriesSlug, row.title)}
            />
          ))}
        </div>
      </div>
    </section>
  );
}
