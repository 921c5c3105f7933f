export function escapeHtml(text: unknown): string;
export function frontPage(base: string): string;
export function searchPage(base: string, query: string): string;
/** undefined when the catalogue has no such series. */
export function seriesPage(base: string, slug: string): string | undefined;
/** undefined when the catalogue has no such issue. */
export function issuePage(base: string, slug: string): string | undefined;
export function notFoundPage(base: string): string;
