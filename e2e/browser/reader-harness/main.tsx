// The reader inside a stand-in for the shell's main area, opened through the real openTarget.
// Query: pages=<count of page images>, missing=<page numbers whose image is absent, comma-separated>,
// size=<W>x<H> (the images' size; 800x1200 unless given); odd=<count>: the odd-shapes issue's pages instead.
import '../../../ui/theme/theme.css';
import { render } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import { backFromReader, openTarget } from '../../../ui/shell/detail-actions';
import type { ShellServices } from '../../../ui/shell/services';
import { initialShellState } from '../../../ui/shell/state';
import { createShellStore } from '../../../ui/shell/store';
import { ReaderView } from '../../../ui/views/reader/reader-view';

const params = new URLSearchParams(location.search);
const count = Number(params.get('pages') ?? '40');
const missing = new Set((params.get('missing') ?? '').split(',').filter(Boolean).map(Number));
const size = params.get('size') ? `-${params.get('size')}` : '';
const images = params.has('odd')
  ? Array.from({ length: Number(params.get('odd')) }, (_, i) => `${location.origin}/odd/${i + 1}.png`)
  : Array.from({ length: count }, (_, i) =>
      `${location.origin}/pages/${missing.has(i + 1) ? `missing${i + 1}` : `p${i + 1}${size}`}.svg`,
    );

const store = createShellStore(initialShellState(0, 'default'));
const services = {
  loadPageContent: async () => ({ type: 'issue' as const, data: { images } }),
} as unknown as ShellServices;

function MainArea() {
  const [state, setState] = useState(store.get());
  useEffect(() => {
    setState(store.get());
    return store.subscribe(setState);
  }, []);
  const detail = state.detail;
  return (
    <div class="app-shell" data-theme="default">
      <div class="app-columns">
        <main class="shell-main">
          {detail?.kind === 'reader' && detail.images.length > 0 ? (
            <ReaderView
              title={detail.title}
              images={detail.images}
              slug={detail.slug}
              onBack={() => backFromReader(store)}
            />
          ) : (
            <p class="tab-page">tab page</p>
          )}
        </main>
      </div>
    </div>
  );
}

render(<MainArea />, document.getElementById('root')!);
void openTarget(store, services, 'test-issue-001', `Test issue with ${images.length} pages`);
