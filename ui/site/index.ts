// The catalogue site client as the screens use it: the loaders, site addressing and the genre
// splitter. The page parsers are imported from their own modules; only the parse worker needs them.
export { fetchPage } from './fetch-page';
export { absoluteImageUrl, isSeriesSlug, pageUrl, searchUrl, slugFromUrl } from './url';
export { splitGenres } from './genres';
export { imageAddress } from './image-address';
export {
  loadCoverImage,
  loadIssueImages,
  loadLatestCatalogue,
  loadPageContent,
  resolveParentSeries,
  searchCatalogue,
} from './loaders';
export type { CatalogueRow, IssueLink, PageContent, SearchHit, SeriesDetail, SeriesRef } from './types';
