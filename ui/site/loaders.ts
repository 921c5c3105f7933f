// The site client's loaders: each fetches one page, once, and has it parsed off the main thread.
// A fetch failure comes back unchanged; a page the parser cannot read fails with its own message.
import { fetchPage } from './fetch-page';
import { parsePage, prepareParser } from './page-parser';
import type { ParseJobName, ParseJobResult } from './parse-protocol';
import type { CatalogueRow, PageContent, SearchHit, SeriesRef } from './types';
import { isSeriesSlug, pageUrl, searchUrl } from './url';

async function load<J extends ParseJobName>(url: string, job: J): Promise<ParseJobResult<J>> {
  // The parser loads while the page is on its way (starting it only once the page is here would
  // add its whole start to the wait); a page that never comes leaves no parser running for it.
  const handedOver = prepareParser();
  try {
    return parsePage(job, await fetchPage(url));
  } finally {
    handedOver();
  }
}

/** The front page's rows. */
export function loadLatestCatalogue(): Promise<CatalogueRow[]> {
  return load(pageUrl(''), 'latestCatalogue');
}

/** The search results for a query typed by the user. */
export function searchCatalogue(query: string): Promise<SearchHit[]> {
  return load(searchUrl(query), 'searchResults');
}

/** An issue page's page images. */
export function loadIssueImages(slug: string): Promise<string[]> {
  return load(pageUrl(slug), 'issueImages');
}

/** A series page as its detail, or an issue page as its images. */
export async function loadPageContent(slug: string): Promise<PageContent> {
  if (!isSeriesSlug(slug)) return { type: 'issue', data: { images: await loadIssueImages(slug) } };
  return { type: 'series', data: await load(pageUrl(slug), 'seriesDetail') };
}

/** The series an issue page most likely belongs to, or null. */
export function resolveParentSeries(slug: string): Promise<SeriesRef | null> {
  return load(pageUrl(slug), 'parentSeries');
}

/** The cover of any page, or the empty text on any failure: the caller shows no cover then. */
export async function loadCoverImage(slug: string): Promise<string> {
  try {
    return await load(pageUrl(slug), 'coverImage');
  } catch {
    return '';
  }
}
