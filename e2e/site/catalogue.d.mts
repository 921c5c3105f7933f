export interface GeneratedIssue {
  slug: string;
  title: string;
  number: number;
  pages: number;
}

export interface GeneratedSeries {
  slug: string;
  title: string;
  year: number;
  publisher: string;
  genres: string;
  description: string[];
  hostile?: boolean;
  issues: GeneratedIssue[];
}

export const CATALOGUE_SEED: number;
export const SPECIAL: Readonly<{ longArchive: string; fortyWinks: string; blankSlate: string; hostile: string }>;
export const HOSTILE_TITLE: string;
export const catalogue: readonly GeneratedSeries[];
export function slugify(text: string): string;
export function issueNumber(n: number): string;
export function findSeries(slug: string): GeneratedSeries | undefined;
export function findIssue(slug: string): { series: GeneratedSeries; issue: GeneratedIssue } | undefined;
export function search(
  query: string,
  options?: { maxIssues?: number; among?: readonly GeneratedSeries[] },
): { series: GeneratedSeries[]; issues: { series: GeneratedSeries; issue: GeneratedIssue }[] };
