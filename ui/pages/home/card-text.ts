import type { CatalogueRow } from '../../site/types';
import type { ContinueEntry } from '../../library/types';
import { firstCharacters } from '../text';

/** Publisher, latest issue and issue count, whichever are present; "—" when none is. */
export function catalogueMetaLine(row: CatalogueRow): string {
  const parts = [row.publisher, row.latestIssueLabel, row.issueCountLabel].filter(
    (part): part is string => part !== undefined && part !== '',
  );
  return parts.length > 0 ? parts.join(' · ') : '—';
}

export function continueMetaLine(entry: ContinueEntry): string {
  let line = 'Continue reading';
  if (entry.lastIssueTitle) line = `${entry.lastIssueTitle} · ${line}`;
  if (entry.publisher) line = `${line} · ${entry.publisher}`;
  return line;
}

/** The text on a continue card that has no cover image. */
export function continueFallbackText(title: string): string {
  return firstCharacters(title, 18).toUpperCase();
}
