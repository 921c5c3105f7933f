import { render } from 'preact';

function App() {
  return <div class="app-shell">Inkvoyage</div>;
}

const root = document.getElementById('root');
if (root) render(<App />, root);
