// What the loaders and the parse worker say to each other. Types only: importing this module
// costs nothing at run time.
import type { CatalogueRow, SearchHit, SeriesDetail, SeriesRef } from './types';

/** The parsers a request may name, each from a page's HTML to its plain result. */
export interface ParseJobs {
  latestCatalogue(html: string): CatalogueRow[];
  searchResults(html: string): SearchHit[];
  seriesDetail(html: string): SeriesDetail;
  issueImages(html: string): string[];
  parentSeries(html: string): SeriesRef | null;
  coverImage(html: string): string;
}

export type ParseJobName = keyof ParseJobs;
export type ParseJobResult<J extends ParseJobName> = ReturnType<ParseJobs[J]>;

/** One page to parse with one of the parsers. */
export interface ParseRequest {
  id: number;
  job: ParseJobName;
  html: string;
}

/** The parser's plain result, or the message of what went wrong. */
export type ParseReply = { id: number; ok: true; value: unknown } | { id: number; ok: false; error: string };
