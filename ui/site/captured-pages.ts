// Test helper: the real catalogue pages captured in e2e/site/pages/, read from the repository.
import { readFileSync } from 'node:fs';

export type CapturedPage = 'front-page' | 'series-batman' | 'issue-batman-v1-annual-001';

export function capturedPage(name: CapturedPage): string {
  return readFileSync(new URL(`../../e2e/site/pages/${name}.html`, import.meta.url), 'utf8');
}
