import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { Bridge } from '../bridge/types';
import type { Clocks } from '../state/store';
import type { LauncherState } from '../state/types';
import { useLauncher } from '../state/useLauncher';
import { useFocusTracking } from './focusRecovery';
import { Icon } from './Icon';
import { LibraryPage } from './LibraryPage';
import { ProductPage } from './ProductPage';
import { SettingsPage } from './SettingsPage';
import { Sidebar } from './Sidebar';
import { ToastRegion } from './Toasts';
import { viewKey, type View } from './view';

export function StartErrorPage({ message }: { message: string }) {
  return (
    <div class="page page--stopped">
      <span class="eyebrow">Launcher</span>
      <h1 class="page__title">The launcher could not start</h1>
      <p class="page__lede">{message}</p>
      <div>
        <button type="button" class="btn btn--secondary" onClick={() => window.location.reload()}>
          <Icon name="refresh" /> Try again
        </button>
      </div>
    </div>
  );
}

function Content({
  launcher,
  view,
  onNavigate,
}: {
  launcher: LauncherState;
  view: View;
  onNavigate: (view: View) => void;
}) {
  if (launcher.startError !== null) return <StartErrorPage message={launcher.startError} />;
  switch (view.name) {
    case 'product':
      return (
        <ProductPage
          launcher={launcher}
          id={view.id}
          onBack={() => onNavigate({ name: 'library' })}
        />
      );
    case 'settings':
      return <SettingsPage launcher={launcher} />;
    case 'library':
      return (
        <LibraryPage launcher={launcher} onOpen={(id) => onNavigate({ name: 'product', id })} />
      );
  }
}

export function App({ bridge, clocks }: { bridge: Bridge; clocks?: Clocks }) {
  const launcher = useLauncher(bridge, clocks);
  const [view, setView] = useState<View>({ name: 'library' });
  const main = useRef<HTMLElement>(null);
  const headingWanted = useRef(false);
  useFocusTracking();

  // A view opened from inside the content replaces the control that opened it; its heading takes
  // focus so the keyboard goes on from the top of the new view. The sidebar keeps its own focus.
  const navigateFromContent = (next: View) => {
    headingWanted.current = true;
    setView(next);
  };
  useLayoutEffect(() => {
    if (!headingWanted.current) return;
    headingWanted.current = false;
    main.current?.querySelector<HTMLElement>('h1')?.focus();
  }, [view]);

  return (
    <div class="app">
      <Sidebar launcher={launcher} view={view} onNavigate={setView} preview={bridge.preview} />
      {/* Keyed by the view so each change starts at the top, replays the entrance and forgets open confirmations. */}
      <main class="content" key={viewKey(view)} ref={main}>
        <Content launcher={launcher} view={view} onNavigate={navigateFromContent} />
      </main>
      <ToastRegion toasts={launcher.toasts} onDismiss={launcher.dismiss} />
    </div>
  );
}
