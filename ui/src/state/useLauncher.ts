import { useEffect, useReducer, useState } from 'preact/hooks';
import type { Bridge } from '../bridge/types';
import { createLauncherStore, type Clocks } from './store';
import type { LauncherState } from './types';

/**
 * Creates the page's LauncherState once for the root view, starts it when the view is first shown,
 * refreshes on window focus, and ends everything when the view goes away.
 */
export function useLauncher(bridge: Bridge, clocks?: Clocks): LauncherState {
  const [store] = useState(() => createLauncherStore(bridge, clocks));
  const [, redraw] = useReducer((count: number, _change: unknown) => count + 1, 0);
  useEffect(() => {
    const unsubscribe = store.subscribe(() => redraw(undefined));
    const onFocus = () => store.windowFocused();
    window.addEventListener('focus', onFocus);
    store.start();
    return () => {
      window.removeEventListener('focus', onFocus);
      unsubscribe();
      store.dispose();
    };
  }, [store]);
  return store.getState();
}
