import { describe, expect, it } from 'vitest';
import type { CatalogueRow } from '../../site/types';
import type { ContinueEntry } from '../../library/types';
import { metaLine } from '../comic-card-text';
import { catalogueMetaParts, continueFallbackText, continueMetaParts } from './card-text';

const row = (extra: Partial<CatalogueRow>): CatalogueRow => ({
  title: 'T',
  seriesSlug: 'category/t/',
  coverImageUrl: 'https://img.example/t.jpg',
  ...extra,
});

const entry = (extra: Partial<ContinueEntry>): ContinueEntry => ({
  slug: 'category/t/',
  title: 'T',
  updatedAt: '2026-12-01T00:00:00.000Z',
  ...extra,
});

describe('catalogue meta line', () => {
  const cases: [string, Partial<CatalogueRow>, string][] = [
    ['nothing known', {}, '—'],
    ['only empty texts', { publisher: '', latestIssueLabel: '', issueCountLabel: '' }, '—'],
    ['publisher and count', { publisher: 'Marvel', issueCountLabel: '12 issues' }, 'Marvel · 12 issues'],
    [
      'all three in order',
      { issueCountLabel: '3 issues', latestIssueLabel: '#3', publisher: 'DC' },
      'DC · #3 · 3 issues',
    ],
    ['latest only', { latestIssueLabel: 'Issue 7' }, 'Issue 7'],
  ];
  it.each(cases)('%s', (_name, extra, expected) => {
    expect(metaLine(catalogueMetaParts(row(extra)))).toBe(expected);
  });
});

describe('continue meta line', () => {
  const cases: [string, Partial<ContinueEntry>, string][] = [
    ['bare entry', {}, 'Continue reading'],
    ['issue title, no publisher', { lastIssueTitle: 'Saga #4' }, 'Saga #4 · Continue reading'],
    ['publisher only', { publisher: 'Image' }, 'Continue reading · Image'],
    ['both', { lastIssueTitle: 'Saga #4', publisher: 'Image' }, 'Saga #4 · Continue reading · Image'],
  ];
  it.each(cases)('%s', (_name, extra, expected) => {
    expect(metaLine(continueMetaParts(entry(extra)))).toBe(expected);
  });
});

describe('continueFallbackText', () => {
  it('keeps exactly the first 18 characters, spaces included, upper-cased', () => {
    expect(continueFallbackText('The Amazing Spider-Man Vol 2')).toBe('THE AMAZING SPIDER');
    expect(continueFallbackText('short one')).toBe('SHORT ONE');
  });

  it('never cuts a character outside the basic plane in half', () => {
    const title = `${'a'.repeat(17)}🦇bat`;
    expect(continueFallbackText(title)).toBe(`${'A'.repeat(17)}🦇`);
  });
});
