// Opens a series of 985 issues (the size of the real Batman page) through the real openTarget into
// the series view, inside a stand-in for the shell's main area, and times it to the next paint.
// The baseline draws the same rows as one static HTML string with the same styles.
import '../../../ui/theme/theme.css';
import { render } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { closeDetail, openTarget } from '../../../ui/shell/detail-actions';
import type { ShellServices } from '../../../ui/shell/services';
import { initialShellState } from '../../../ui/shell/state';
import { createShellStore } from '../../../ui/shell/store';
import type { PageContent, SeriesDetail } from '../../../ui/site/types';
import { SeriesView } from '../../../ui/views/series/series-view';

const issueCount = 985;

function seriesPage(): SeriesDetail {
  return {
    title: 'Batman',
    description: 'The Dark Knight, Gotham City’s protector, in every issue of the long-running series.',
    genres: 'Action, Superhero',
    coverImage: '',
    comics: Array.from({ length: issueCount }, (_, i) => ({
      link: `batman-v1-${String(i + 1).padStart(3, '0')}`,
      title: `Batman v1 #${i + 1} (${1940 + Math.floor(i / 12)}): ${i % 3 === 0 ? 'The Case of the Chemical Syndicate and the Return of the Joker' : 'Night of the Owls'}`,
    })),
  };
}

const store = createShellStore(initialShellState(0, 'default'));

function MainArea() {
  const [state, setState] = useState(store.get());
  useEffect(() => {
    setState(store.get());
    return store.subscribe(setState);
  }, []);
  const detail = state.detail;
  return detail?.kind === 'series' ? (
    <SeriesView
      slug={detail.slug}
      navTitle={detail.title}
      data={detail.data}
      favs={state.favouritesList}
      onBack={() => closeDetail(store)}
      onOpenIssue={() => {}}
      onToggleSave={() => {}}
    />
  ) : (
    <div class="main-scroll">tab page</div>
  );
}

const main = document.createElement('main');
main.className = 'shell-main';
document.getElementById('root')!.innerHTML =
  '<div class="app-shell" data-theme="default"><div class="app-columns"><nav class="shell-sidebar"></nav></div></div>';
document.querySelector('.app-columns')!.append(main);
const viewHost = document.createElement('div');
viewHost.style.display = 'contents';
const baselineHost = document.createElement('div');
baselineHost.style.display = 'contents';
main.append(viewHost, baselineHost);
render(<MainArea />, viewHost);

/** Resolves after the next frame has been painted. */
function nextPaint(): Promise<void> {
  return new Promise((done) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done();
      channel.port2.postMessage(null);
    }),
  );
}

async function settle() {
  closeDetail(store);
  baselineHost.innerHTML = '';
  await nextPaint();
  await nextPaint();
}

function rowsShown(): number {
  return main.querySelectorAll('.issue-card').length;
}

// For comparison only: every row laid out and painted up front, as without the view's row skipping.
const allRowsStyle = document.createElement('style');
allRowsStyle.textContent = '.issue-grid > li { content-visibility: visible; }';

/** Milliseconds from the series page's content arriving in openTarget to the view being painted. */
async function openSeriesView(layoutAllRows = false): Promise<number> {
  await settle();
  if (layoutAllRows) document.head.append(allRowsStyle);
  else allRowsStyle.remove();
  let arrived = 0;
  const services = {
    loadPageContent: () =>
      new Promise<PageContent>((done) =>
        setTimeout(() => {
          const page: PageContent = { type: 'series', data: seriesPage() };
          arrived = performance.now();
          done(page);
        }),
      ),
  } as unknown as ShellServices;
  await openTarget(store, services, 'category/batman/', 'Batman');
  // The view draws its rows a slice per frame; the time runs until the last slice is painted.
  await nextPaint();
  while (rowsShown() < issueCount) await nextPaint();
  const took = performance.now() - arrived;
  if (rowsShown() !== issueCount) throw new Error(`series view shows ${rowsShown()} rows`);
  return took;
}

const escapeHtml = (text: string) =>
  text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]!);

/** The same rows as static markup written in one go. */
async function openBaseline(): Promise<number> {
  await settle();
  allRowsStyle.remove();
  const data = seriesPage();
  const started = performance.now();
  const rows = data.comics
    .map(
      (issue, i) =>
        `<li><button type="button" class="issue-card"><span class="issue-card-num">${i + 1}</span>` +
        `<span class="issue-card-title">${escapeHtml(issue.title)}</span><span class="issue-card-chevron">›</span></button></li>`,
    )
    .join('');
  baselineHost.innerHTML =
    `<div class="main-scroll series-scroll"><h1 class="series-title">${escapeHtml(data.title)}</h1>` +
    `<section class="series-issues-section"><ol class="issue-grid">${rows}</ol></section></div>`;
  main.querySelector('.main-scroll:not(.series-scroll)')?.setAttribute('hidden', '');
  await nextPaint();
  const took = performance.now() - started;
  main.querySelector('.main-scroll[hidden]')?.removeAttribute('hidden');
  if (rowsShown() !== issueCount) throw new Error(`baseline shows ${rowsShown()} rows`);
  return took;
}

declare global {
  interface Window {
    seriesPaint: { openSeriesView(layoutAllRows?: boolean): Promise<number>; openBaseline(): Promise<number> };
  }
}
window.seriesPaint = { openSeriesView, openBaseline };
