import type { GeneratedIssue, GeneratedSeries } from './catalogue.mjs';

export const BENCH_IMAGE_COUNT: number;
export const BENCH_IMAGE_WIDTH: number;
export const BENCH_IMAGE_HEIGHT: number;
export const benchCatalogue: readonly GeneratedSeries[];
export function findBenchSeries(slug: string): GeneratedSeries | undefined;
export function findBenchIssue(slug: string): { series: GeneratedSeries; issue: GeneratedIssue } | undefined;
export function benchPagePath(issue: GeneratedIssue, n: number): string;
export function benchImageFile(imagesDir: string, n: number): string;
export function benchImageFor(imagesDir: string, path: string): Buffer | undefined;
export function benchPage(
  base: string,
  path: string,
  imagesDir: string,
): { type: string; body: string | Buffer; headers?: Record<string, string> } | undefined;
export function ensureBenchImages(imagesDir: string): Promise<void>;
