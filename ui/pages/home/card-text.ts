import type { CatalogueRow } from '../../site/types';
import type { ContinueEntry } from '../../library/types';
import { firstCharacters } from '../text';

/** Publisher, latest issue and issue count, whichever are present and not empty, in that order. */
export function catalogueMetaParts(row: CatalogueRow): string[] {
  return [row.publisher, row.latestIssueLabel, row.issueCountLabel].filter(
    (part): part is string => part !== undefined && part !== '',
  );
}

/** The last issue read (when known), "Continue reading", then the publisher (when known). */
export function continueMetaParts(entry: ContinueEntry): string[] {
  const parts = ['Continue reading'];
  if (entry.lastIssueTitle) parts.unshift(entry.lastIssueTitle);
  if (entry.publisher) parts.push(entry.publisher);
  return parts;
}

/** The text on a continue card that has no cover image. */
export function continueFallbackText(title: string): string {
  return firstCharacters(title, 18).toUpperCase();
}
