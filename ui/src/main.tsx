import { render } from 'preact';
import { createHostBridge } from './bridge/hostBridge';
import type { Bridge } from './bridge/types';
import { App } from './views/App';
import './styles/app.css';

export { DOWNLOAD_CANCELLED, LAUNCHER_PROGRESS_ID } from './bridge/constants';

async function chooseBridge(): Promise<Bridge> {
  const host = window.__velmoraHost;
  if (host) return createHostBridge(host);
  // Only an ordinary browser loads the preview: the launcher's own window never fetches this chunk.
  const { createPreviewBridge } = await import('./preview/previewBridge');
  return createPreviewBridge(window.location.search);
}

async function start(): Promise<void> {
  const bridge = await chooseBridge();
  if (!bridge.preview) {
    // Inside the launcher's window a right click shows nothing.
    document.addEventListener('contextmenu', (event) => event.preventDefault());
  }
  const root = document.getElementById('root');
  if (!root) throw new Error('The page is missing its root element.');
  render(<App bridge={bridge} />, root);
}

start().catch((error: unknown) => {
  console.error(error);
});
