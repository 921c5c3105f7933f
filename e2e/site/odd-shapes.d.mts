import type { GeneratedIssue, GeneratedSeries } from './catalogue.mjs';

export interface OddPage {
  readonly width: number;
  readonly height: number;
  readonly bands: number;
  readonly missing?: boolean;
}

export const BAND_COLOURS: readonly (readonly [number, number, number])[];
export const ODD_PAGES: readonly OddPage[];
export const ODD_SERIES: GeneratedSeries;
export function oddColourAt(n: number, fraction: number): readonly [number, number, number];
export function oddPagePng(n: number): Buffer | undefined;
export function oddPagePath(issue: GeneratedIssue, n: number): string;
export function oddPageNumber(path: string): number | undefined;
export function oddShapesPage(
  base: string,
  path: string,
  site: {
    issuePage: typeof import('./markup.mjs').issuePage;
    seriesPage: typeof import('./markup.mjs').seriesPage;
    cover: typeof import('./images.mjs').cover;
  },
): { type: string; body: string | Buffer } | undefined;
