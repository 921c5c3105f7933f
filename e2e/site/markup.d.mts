import type { GeneratedIssue, GeneratedSeries } from './catalogue.mjs';

export function escapeHtml(text: unknown): string;
export function frontPage(base: string): string;
/** Search results among the catalogue, or among the series given in `among`. */
export function searchPage(base: string, query: string, among?: readonly GeneratedSeries[]): string;
/** undefined when the catalogue (or `series`, when given) has no such series. */
export function seriesPage(base: string, slug: string, series?: GeneratedSeries): string | undefined;
/** undefined when the catalogue has no such issue; `imagePath` names page `n`'s image. */
export function issuePage(
  base: string,
  slug: string,
  found?: { series: GeneratedSeries; issue: GeneratedIssue },
  imagePath?: (issue: GeneratedIssue, n: number) => string,
): string | undefined;
export function notFoundPage(base: string): string;
