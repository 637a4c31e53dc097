import { vi } from 'vitest';
import type { Bridge, InstallProgress, ProductStatus, ProgressHandler } from '../bridge/types';

/** A promise whose outcome the test decides. */
export interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
  reject(reason: unknown): void;
}

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

export function status(id: string, change: Partial<ProductStatus> = {}): ProductStatus {
  return {
    id,
    availability: 'available',
    message: null,
    latest: null,
    installed: null,
    updateAvailable: false,
    ...change,
  };
}

export const build = (version = '1.0.0', kind: 'archive' | 'installer' = 'archive') => ({
  version,
  sizeBytes: 1000,
  releasedAt: null,
  kind,
  codeSigned: false,
});

export const copy = (version: string | null = '1.0.0', managed = true) => ({
  version,
  location: 'C:\\apps\\x',
  managed,
  canLaunch: true,
});

/**
 * A bridge whose every call is a mock the test scripts; by default calls never settle, except
 * `onProgress`, which records the handler so the test can send events.
 */
export function scriptedBridge() {
  const handlers: ProgressHandler[] = [];
  const never = () => new Promise<never>(() => undefined);
  const none = async (): Promise<void> => undefined;
  const bridge = {
    preview: false,
    overview: vi.fn<Bridge['overview']>(never),
    refreshProduct: vi.fn<Bridge['refreshProduct']>(never),
    installProduct: vi.fn<Bridge['installProduct']>(never),
    cancelInstall: vi.fn<Bridge['cancelInstall']>(none),
    launchProduct: vi.fn<Bridge['launchProduct']>(never),
    uninstallProduct: vi.fn<Bridge['uninstallProduct']>(never),
    openProductFolder: vi.fn<Bridge['openProductFolder']>(none),
    openDataFolder: vi.fn<Bridge['openDataFolder']>(none),
    openLink: vi.fn<Bridge['openLink']>(none),
    checkLauncherUpdate: vi.fn<Bridge['checkLauncherUpdate']>(never),
    installLauncherUpdate: vi.fn<Bridge['installLauncherUpdate']>(never),
    onProgress: vi.fn<Bridge['onProgress']>(async (handler: ProgressHandler) => {
      handlers.push(handler);
      return () => {
        handlers.splice(handlers.indexOf(handler), 1);
      };
    }),
  } satisfies Bridge;
  const emit = (progress: InstallProgress) => handlers.forEach((handler) => handler(progress));
  return { bridge, emit, handlers };
}
