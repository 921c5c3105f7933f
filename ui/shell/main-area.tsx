import { FavouritesPage } from '../pages/favourites/favourites-page';
import { HomePage } from '../pages/home/home-page';
import { SearchPage } from '../pages/search/search-page';
import { SettingsPage } from '../pages/settings/settings-page';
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

function TabPage({ state, actions }: MainAreaProps) {
  switch (state.activeTab) {
    case 'home':
      return (
        <HomePage
          continueList={state.continueList}
          catalogueRows={state.catalogueRows}
          catalogueLoading={state.catalogueLoading}
          catalogueError={state.catalogueError}
          openTarget={actions.openTarget}
          openContinueEntry={actions.openContinueEntry}
          selectTab={actions.selectTab}
        />
      );
    case 'search':
      return (
        <SearchPage
          searchQuery={state.searchQuery}
          searchResults={state.searchResults}
          searchBusy={state.searchBusy}
          searchError={state.searchError}
          searchFilter={state.searchFilter}
          setSearchQuery={actions.setSearchQuery}
          setSearchFilter={actions.setSearchFilter}
          runSearch={actions.runSearch}
          openTarget={actions.openTarget}
        />
      );
    case 'favourites':
      return (
        <FavouritesPage
          favouritesList={state.favouritesList}
          favouritesFilter={state.favouritesFilter}
          genreFilter={state.genreFilter}
          setFavouritesFilter={actions.setFavouritesFilter}
          setGenreFilter={actions.setGenreFilter}
          openTarget={actions.openTarget}
        />
      );
    case 'settings':
      return (
        <SettingsPage
          theme={state.theme}
          accentIndex={state.accentIndex}
          showReadProgress={state.showReadProgress}
          autoMarkRead={state.autoMarkRead}
          setTheme={actions.setTheme}
          setAccentIndex={actions.setAccentIndex}
          setShowReadProgress={actions.setShowReadProgress}
          setAutoMarkRead={actions.setAutoMarkRead}
        />
      );
  }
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
