import { LAUNCHER_PROGRESS_ID, DOWNLOAD_CANCELLED } from '../bridge/constants';
import { errorText } from '../bridge/errorText';
import type { Bridge, InstallProgress, ProductStatus, Unsubscribe } from '../bridge/types';
import { productById, productCatalog } from '../catalog/catalog';
import type {
  Job,
  LauncherActions,
  LauncherFields,
  LauncherState,
  Toast,
  ToastKind,
} from './types';

/** How many notifications stay on screen; older ones are dropped at once. */
export const MAX_TOASTS = 4;
export const ERROR_TOAST_MS = 12_000;
export const OTHER_TOAST_MS = 6_000;
/** How long a product stays "opening" after its launch call has ended. */
export const OPENING_HOLD_MS = 1_500;
/** A window focus refreshes everything only this long after start-up or the last focus refresh. */
export const FOCUS_REFRESH_MS = 30_000;
/** A download's speed is re-estimated at most this often. */
export const SPEED_SAMPLE_MS = 500;

interface SpeedSample {
  at: number;
  received: number;
  speed: number;
}

export interface Clocks {
  /** Monotonic milliseconds for speed estimates. */
  monotonicNow(): number;
  /** Wall-clock milliseconds for the focus refresh. */
  wallNow(): number;
}

const defaultClocks: Clocks = {
  monotonicNow: () => performance.now(),
  wallNow: () => Date.now(),
};

export interface LauncherStore {
  getState(): LauncherState;
  subscribe(listener: () => void): () => void;
  /** Subscribes to progress, then asks for the overview; called once when the root view is shown. */
  start(): void;
  /** The window gained focus. */
  windowFocused(): void;
  /** The root view went away: later results are ignored, timers and the subscription end. */
  dispose(): void;
}

type Fields = Omit<LauncherFields, 'busy'>;

const initialFields: Fields = {
  overview: null,
  startError: null,
  statuses: {},
  checking: {},
  jobs: {},
  opening: {},
  installingAll: false,
  update: { step: 'idle' },
  toasts: [],
};

function without<T>(record: Readonly<Record<string, T>>, key: string): Record<string, T> {
  const copy = { ...record };
  delete copy[key];
  return copy;
}

/**
 * The page's single state object. Actions read `fields`, which always holds the latest statuses and
 * jobs (the mirrors), never a copy a view captured when it was drawn, so an action started from an
 * older view still sees installs started since.
 */
export function createLauncherStore(bridge: Bridge, clocks: Clocks = defaultClocks): LauncherStore {
  let fields: Fields = initialFields;
  let snapshot: LauncherState;
  let disposed = false;
  let unsubscribeProgress: Unsubscribe | null = null;
  let focusBaseline = 0;
  let nextToastId = 1;
  const listeners = new Set<() => void>();
  const speedSamples = new Map<string, SpeedSample>();
  const toastTimers = new Map<number, ReturnType<typeof setTimeout>>();

  function commit(change: Partial<Fields>): void {
    if (disposed) return;
    fields = { ...fields, ...change };
    snapshot = { ...fields, busy: Object.keys(fields.jobs).length > 0, ...actions };
    for (const listener of listeners) listener();
  }

  const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

  function pushToast(kind: ToastKind, text: string): void {
    if (disposed) return;
    const toast: Toast = { id: nextToastId++, kind, text };
    const all = [...fields.toasts, toast];
    const kept = all.slice(-MAX_TOASTS);
    for (const dropped of all.slice(0, all.length - kept.length)) clearToastTimer(dropped.id);
    toastTimers.set(
      toast.id,
      setTimeout(() => dismiss(toast.id), kind === 'error' ? ERROR_TOAST_MS : OTHER_TOAST_MS),
    );
    commit({ toasts: kept });
  }

  function clearToastTimer(id: number): void {
    const timer = toastTimers.get(id);
    if (timer !== undefined) clearTimeout(timer);
    toastTimers.delete(id);
  }

  function dismiss(id: number): void {
    clearToastTimer(id);
    if (fields.toasts.some((toast) => toast.id === id)) {
      commit({ toasts: fields.toasts.filter((toast) => toast.id !== id) });
    }
  }

  function putStatus(status: ProductStatus): void {
    commit({ statuses: { ...fields.statuses, [status.id]: status } });
  }

  function setJob(id: string, job: Job | null): void {
    commit({ jobs: job ? { ...fields.jobs, [id]: job } : without(fields.jobs, id) });
  }

  function setFlag(key: 'checking' | 'opening', id: string, value: boolean): void {
    commit({ [key]: { ...fields[key], [id]: value } });
  }

  function handleProgress(event: InstallProgress): void {
    if (disposed) return;
    if (event.id === LAUNCHER_PROGRESS_ID) {
      const update = fields.update;
      if (update.step === 'downloading') {
        commit({ update: { ...update, received: event.received, total: event.total } });
      }
      return;
    }
    if (!fields.jobs[event.id]) return; // the install has already ended
    let speed = 0;
    if (event.phase === 'downloading') speed = nextSpeed(event.id, event.received);
    setJob(event.id, { phase: event.phase, received: event.received, total: event.total, speed });
  }

  /** Smooths the download rate: a new estimate at most every 500 ms, weighted 60/40 with the last. */
  function nextSpeed(id: string, received: number): number {
    const now = clocks.monotonicNow();
    const sample = speedSamples.get(id);
    if (!sample) {
      speedSamples.set(id, { at: now, received, speed: 0 });
      return 0;
    }
    const elapsed = now - sample.at;
    if (elapsed < SPEED_SAMPLE_MS) return sample.speed;
    const instant = ((received - sample.received) * 1000) / elapsed;
    const speed = sample.speed > 0 ? 0.6 * sample.speed + 0.4 * instant : instant;
    speedSamples.set(id, { at: now, received, speed });
    return speed;
  }

  async function refresh(id: string): Promise<void> {
    setFlag('checking', id, true);
    try {
      putStatus(await bridge.refreshProduct(id));
    } catch (failure) {
      pushToast('error', errorText(failure));
    } finally {
      setFlag('checking', id, false);
    }
  }

  async function refreshAll(): Promise<void> {
    const idle = productCatalog.filter((product) => !fields.jobs[product.id]);
    await Promise.all(idle.map((product) => refresh(product.id)));
  }

  async function install(id: string): Promise<boolean> {
    if (fields.jobs[id]) return false;
    const { name } = productById(id);
    speedSamples.delete(id);
    setJob(id, { phase: 'starting', received: 0, total: 0, speed: 0 });
    let result = false;
    try {
      const status = await bridge.installProduct(id);
      putStatus(status);
      const installed = status.installed;
      if (installed && !status.updateAvailable) {
        pushToast(
          'success',
          installed.version
            ? `${name} ${installed.version} is installed.`
            : `${name} is installed.`,
        );
        result = true;
      } else {
        pushToast(
          'info',
          installed
            ? `Setup closed before it finished, so ${name} was not updated.`
            : `Setup closed before it finished, so ${name} is not installed.`,
        );
      }
    } catch (failure) {
      const text = errorText(failure);
      if (text === DOWNLOAD_CANCELLED) pushToast('info', `The ${name} download was cancelled.`);
      else pushToast('error', text);
    }
    setJob(id, null);
    return result;
  }

  async function installAll(): Promise<void> {
    commit({ installingAll: true });
    try {
      for (const product of productCatalog) {
        const status = fields.statuses[product.id];
        const qualifies =
          status?.availability === 'available' && !status.installed && !fields.jobs[product.id];
        if (!qualifies) continue;
        if (!(await install(product.id))) break;
      }
    } finally {
      commit({ installingAll: false });
    }
  }

  function cancel(id: string): void {
    // The install itself reports the cancellation when its call ends; a failed request changes nothing.
    bridge.cancelInstall(id).catch(() => undefined);
  }

  async function launch(id: string): Promise<void> {
    setFlag('opening', id, true);
    try {
      await bridge.launchProduct(id);
    } catch (failure) {
      pushToast('error', errorText(failure));
      void refresh(id);
    }
    await wait(OPENING_HOLD_MS);
    setFlag('opening', id, false);
  }

  async function uninstall(id: string): Promise<void> {
    const { name } = productById(id);
    try {
      const status = await bridge.uninstallProduct(id);
      putStatus(status);
      if (!status.installed) pushToast('success', `${name} was removed.`);
      else if (!status.installed.managed)
        pushToast('info', `Windows Settings is open. Remove ${name} from the list there.`);
    } catch (failure) {
      pushToast('error', errorText(failure));
    }
  }

  /** Calls whose only visible effect is a notification when they fail. */
  function reportFailure(call: Promise<void>): void {
    call.catch((failure: unknown) => pushToast('error', errorText(failure)));
  }

  async function checkUpdate(quiet = false): Promise<void> {
    const downloading = () => fields.update.step === 'downloading';
    if (!downloading()) commit({ update: { step: 'checking' } });
    try {
      const update = await bridge.checkLauncherUpdate();
      if (!downloading())
        commit({ update: update ? { step: 'available', update } : { step: 'current' } });
    } catch (failure) {
      if (!downloading()) {
        commit({
          update: quiet ? { step: 'idle' } : { step: 'failed', message: errorText(failure) },
        });
      }
    }
  }

  async function installUpdate(): Promise<void> {
    const current = fields.update;
    if (current.step !== 'available') return;
    const update = current.update;
    commit({ update: { step: 'downloading', update, received: 0, total: update.sizeBytes } });
    try {
      // On success the service ends the application; the page stays in "downloading" until then.
      await bridge.installLauncherUpdate();
    } catch (failure) {
      commit({ update: { step: 'failed', message: errorText(failure) } });
    }
  }

  const actions: LauncherActions = {
    refresh,
    refreshAll,
    install,
    installAll,
    cancel,
    launch,
    uninstall,
    openFolder: (id) => reportFailure(bridge.openProductFolder(id)),
    openDataFolder: () => reportFailure(bridge.openDataFolder()),
    openLink: (key) => reportFailure(bridge.openLink(key)),
    checkUpdate: (quiet?: boolean) => checkUpdate(quiet ?? false),
    installUpdate,
    dismiss,
  };

  snapshot = { ...fields, busy: false, ...actions };

  function start(): void {
    focusBaseline = clocks.wallNow();
    bridge.onProgress(handleProgress).then(
      (unsubscribe) => {
        if (disposed) unsubscribe();
        else unsubscribeProgress = unsubscribe;
      },
      () => undefined, // without events, jobs stay in "starting" until their install call ends
    );
    bridge.overview().then(
      (overview) => {
        if (disposed) return;
        const statuses = { ...fields.statuses };
        for (const status of overview.products) statuses[status.id] = status;
        commit({ overview, statuses });
        void refreshAll();
        void checkUpdate(true);
      },
      (failure: unknown) => commit({ startError: errorText(failure) }),
    );
  }

  function windowFocused(): void {
    if (disposed) return;
    const now = clocks.wallNow();
    if (now - focusBaseline < FOCUS_REFRESH_MS) return;
    focusBaseline = now;
    void refreshAll();
  }

  function dispose(): void {
    disposed = true;
    for (const timer of toastTimers.values()) clearTimeout(timer);
    toastTimers.clear();
    unsubscribeProgress?.();
    unsubscribeProgress = null;
    listeners.clear();
  }

  return {
    getState: () => snapshot,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    start,
    windowFocused,
    dispose,
  };
}
