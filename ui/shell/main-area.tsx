import type { ComponentType } from 'preact';
import { FavouritesPage } from '../pages/favourites/favourites-page';
import { HomePage } from '../pages/home/home-page';
import { SearchPage } from '../pages/search/search-page';
import { SettingsPage } from '../pages/settings/settings-page';
import type { TabId } from '../pages/tabs';
import { ReaderView } from '../views/reader/reader-view';
import { SeriesView } from '../views/series/series-view';
import type { ShellActions } from './actions';
import type { ShellState } from './state';

export interface MainAreaProps {
  state: ShellState;
  actions: ShellActions;
}

export const noPageImagesText = 'No page images found for this issue.';

interface DetailStateProps {
  /** What was opened; the state's heading, read by assistive technology only. */
  title: string;
  onBack(): void;
  children: preact.ComponentChildren;
}

function DetailState({ title, onBack, children }: DetailStateProps) {
  return (
    <div class="main-scroll">
      <h1 class="visually-hidden" tabIndex={-1}>
        {title}
      </h1>
      <button type="button" class="nav-btn content-action shell-state-back" onClick={onBack}>
        ← Back
      </button>
      {children}
    </div>
  );
}

// Each tab page takes the state fields and actions it draws, named as the shell names them.
const tabPages: Record<TabId, ComponentType<ShellState & ShellActions>> = {
  home: HomePage,
  search: SearchPage,
  favourites: FavouritesPage,
  settings: SettingsPage,
};

function TabPage({ state, actions }: MainAreaProps) {
  const Page = tabPages[state.activeTab];
  return <Page {...state} {...actions} />;
}

/** What the main area shows: the first rule that matches the open detail view wins, else the tab's page. */
export function MainArea({ state, actions }: MainAreaProps) {
  const detail = state.detail;
  if (detail?.kind === 'reader' && detail.error === undefined && detail.images.length > 0) {
    return (
      <ReaderView
        title={detail.title}
        images={detail.images}
        slug={detail.slug}
        onBack={actions.backFromReader}
        onRecordRead={actions.recordRead}
        startAt={detail.startAt}
        onReadingPosition={actions.noteReadingPosition}
      />
    );
  }
  if (detail?.kind === 'reader' && detail.error === undefined) {
    return (
      <DetailState title={detail.title} onBack={actions.backFromReader}>
        <p class="muted">{noPageImagesText}</p>
      </DetailState>
    );
  }
  if (detail?.kind === 'series') {
    return (
      <SeriesView
        slug={detail.slug}
        navTitle={detail.title}
        data={detail.data}
        favs={state.favouritesList}
        onBack={actions.closeDetail}
        onOpenIssue={(link, title, context) => actions.openTarget(link, title, { fromSeries: context })}
        onToggleSave={actions.toggleSave}
      />
    );
  }
  if (detail?.kind === 'reader') {
    return (
      <DetailState title={detail.title} onBack={actions.backFromReader}>
        <p class="error">{detail.error}</p>
      </DetailState>
    );
  }
  // Keyed by tab so a page that comes back into view is built afresh and starts at the top.
  return <TabPage key={state.activeTab} state={state} actions={actions} />;
}
