// The catalogue site client: page fetching, site addressing and the page parsers.
export { fetchPage } from './fetch-page';
export { absoluteImageUrl, slugFromUrl } from './url';
export {
  loadLatestCatalogue,
  parseLatestCatalogue,
  parseSearchResults,
  searchCatalogue,
  searchUrl,
  stripLabel,
} from './listing';
export {
  loadPageContent,
  parseIssueLinks,
  parseSeriesDetail,
  parseSeriesPage,
  splitGenres,
} from './series';
export { findParentSeries, loadIssueImages, parseIssueImages, resolveParentSeries } from './issue';
export {
  findCoverImage,
  imageDenyList,
  isUsableImageUrl,
  loadCoverImage,
  preferredCoverHosts,
} from './cover';
export type { CatalogueRow, IssueLink, PageContent, SearchHit, SeriesDetail, SeriesRef } from './types';
