// Records the catalogue site client yields. Plain values owned by the caller.

/** One series of the front page. */
export interface CatalogueRow {
  title: string;
  seriesSlug: string;
  coverImageUrl: string;
  publisher?: string;
  genres?: string;
  issueCountLabel?: string;
  latestIssueLabel?: string;
}

/** One link of the search results. `img` is filled in later by the Search page. */
export interface SearchHit {
  link: string;
  title: string;
  img?: string;
}

/** One entry of a series' issue list. */
export interface IssueLink {
  link: string;
  title: string;
}

/** What a series page yields. */
export interface SeriesDetail {
  title: string;
  description: string;
  genres: string;
  coverImage: string;
  comics: IssueLink[];
}

/** What a slug yields: a series or an issue's page images. */
export type PageContent =
  | { type: 'series'; data: SeriesDetail }
  | { type: 'issue'; data: { images: string[] } };

/** The most likely series an issue page belongs to. */
export interface SeriesRef {
  slug: string;
  title: string;
}
