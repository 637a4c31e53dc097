import type {
  Bridge,
  InstallProgress,
  LauncherUpdate,
  Overview,
  ProductStatus,
  ProgressHandler,
  Unsubscribe,
} from './types';

/** `openProductFolder` as the service spells it: `open_product_folder`. */
type SnakeCase<Name extends string> = Name extends `${infer Head}${infer Tail}`
  ? `${Head extends Lowercase<Head> ? Head : `_${Lowercase<Head>}`}${SnakeCase<Tail>}`
  : Name;

/**
 * The service's command names, one for each Bridge method that calls a command, so that a name
 * sent here cannot differ from the method's. The contract file's test checks them against the
 * service's list.
 */
export type CommandName = SnakeCase<Exclude<keyof Bridge, 'preview' | 'onProgress'>>;

/**
 * What the window host injects as `window.__velmoraHost` before the page runs. `invoke` rejects with
 * the command's failure sentence (some webviews wrap it in an Error); `listen` resolves to an
 * operation that ends the subscription.
 */
export interface VelmoraHost {
  invoke(command: CommandName, args: Record<string, unknown>): Promise<unknown>;
  listen(event: 'install-progress', handler: (payload: unknown) => void): Promise<() => void>;
}

declare global {
  interface Window {
    __velmoraHost?: VelmoraHost;
  }
}

const PHASES: readonly string[] = ['downloading', 'unpacking', 'installing'];

const isCount = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value) && value >= 0;

/**
 * Whether an event payload has the InstallProgress shape. The host passes whatever it was sent; a
 * null or malformed payload is dropped here instead of failing inside the page's handler.
 */
export function isInstallProgress(payload: unknown): payload is InstallProgress {
  if (typeof payload !== 'object' || payload === null) return false;
  const { id, phase, received, total } = payload as Record<string, unknown>;
  return (
    typeof id === 'string' &&
    id !== '' &&
    typeof phase === 'string' &&
    PHASES.includes(phase) &&
    isCount(received) &&
    isCount(total)
  );
}

/** Unwraps a rejection to the plain sentence when the webview wrapped it in an Error. */
function unwrapFailure(failure: unknown): unknown {
  if (failure instanceof Error && failure.message !== '') return failure.message;
  return failure;
}

/** The bridge over the window host's command bridge: one command per call, JSON in and out. */
export function createHostBridge(host: VelmoraHost): Bridge {
  async function call<T>(command: CommandName, args: Record<string, unknown> = {}): Promise<T> {
    try {
      return (await host.invoke(command, args)) as T;
    } catch (failure) {
      throw unwrapFailure(failure);
    }
  }
  const nothing = async (command: CommandName, args?: Record<string, unknown>): Promise<void> => {
    await call<unknown>(command, args);
  };

  return {
    preview: false,
    overview: () => call<Overview>('overview'),
    refreshProduct: (id) => call<ProductStatus>('refresh_product', { id }),
    installProduct: (id) => call<ProductStatus>('install_product', { id }),
    cancelInstall: (id) => nothing('cancel_install', { id }),
    launchProduct: (id) => nothing('launch_product', { id }),
    uninstallProduct: (id) => call<ProductStatus>('uninstall_product', { id }),
    openProductFolder: (id) => nothing('open_product_folder', { id }),
    openDataFolder: () => nothing('open_data_folder'),
    openLink: (key) => nothing('open_link', { key }),
    checkLauncherUpdate: () => call<LauncherUpdate | null>('check_launcher_update'),
    installLauncherUpdate: () => nothing('install_launcher_update'),
    async onProgress(handler: ProgressHandler): Promise<Unsubscribe> {
      return host.listen('install-progress', (payload) => {
        if (isInstallProgress(payload)) handler(payload);
      });
    },
  };
}
