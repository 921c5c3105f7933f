import type { ContinueUpsert } from '../library/types';
import { isSeriesSlug } from '../site/url';
import type { ShellServices } from './services';
import type { ShellStore } from './store';

/**
 * Puts the issue open in the reader at the front of the continue-reading list: keyed by its
 * series when one can be found, else by the issue itself; first without a cover, then again with
 * the cover once one is found. Reads the detail view current at the moment it is called; the rest
 * runs in the background, outlives the reader, and is abandoned silently at the first failure.
 * The returned promise settles when the record is done and never rejects.
 */
export function recordRead(store: ShellStore, services: ShellServices): Promise<void> {
  const detail = store.get().detail;
  if (!detail || detail.kind !== 'reader') return Promise.resolve();
  const issueSlug = detail.slug;
  const issueTitle = detail.title;
  const context = detail.seriesContext;

  const run = async () => {
    let seriesSlug = issueSlug;
    let seriesTitle = issueTitle;
    if (context && isSeriesSlug(context.slug)) {
      seriesSlug = context.slug;
      seriesTitle = context.title.trim() || issueTitle;
    } else {
      const found = await services.resolveParentSeries(issueSlug);
      if (found) {
        seriesSlug = found.slug;
        seriesTitle = found.title;
      }
    }

    const upsert: ContinueUpsert = {
      slug: seriesSlug,
      title: seriesTitle,
      lastIssueTitle: issueTitle,
    };
    if (seriesSlug !== issueSlug) upsert.replaceSlug = issueSlug;

    await services.upsertContinueEntry(upsert);
    await refreshContinueList(store, services);

    const coverPage = isSeriesSlug(seriesSlug) ? seriesSlug : issueSlug;
    const cover = await services.loadCoverImage(coverPage);
    if (!cover) return;
    await services.upsertContinueEntry({ ...upsert, img: cover });
    await refreshContinueList(store, services);
  };

  return run().catch(() => {});
}

async function refreshContinueList(store: ShellStore, services: ShellServices): Promise<void> {
  const continueList = await services.loadContinueList();
  store.set({ continueList });
}
