// What the Home page draws and the actions it may call.
import type { ContinueEntry } from '../../library/types';
import type { CatalogueRow } from '../../site/types';
import type { TabId } from '../tabs';

export interface HomePageProps {
  continueList: ContinueEntry[];
  catalogueRows: CatalogueRow[];
  catalogueLoading: boolean;
  catalogueError: string | null;
  openTarget(slug: string, title: string): void;
  openContinueEntry(entry: ContinueEntry): void;
  selectTab(tab: TabId): void;
}
