import type { ProductStatus } from '../../src/bridge/types';

export interface HostScript {
  /** What overview and every refresh answer with. */
  statuses: ProductStatus[];
  /** When set, every refresh fails with this sentence. */
  refreshFailure?: string;
}

/**
 * A window host for the page, injected before it runs, that the test drives from outside:
 * `window.__emit(payload)` sends an install-progress event, `window.__finishInstall(id, status)` and
 * `window.__failInstall(id, sentence)` end the install call the page is waiting on.
 */
export function scriptedHost(script: HostScript): string {
  return `
    (() => {
      const script = ${JSON.stringify(script)};
      const installs = new Map();
      let progress = null;
      const statusOf = (id) => script.statuses.find((status) => status.id === id);
      window.__emit = (payload) => progress?.(payload);
      window.__finishInstall = (id, status) => installs.get(id)?.resolve(status);
      window.__failInstall = (id, sentence) => installs.get(id)?.reject(sentence);
      window.__velmoraHost = Object.freeze({
        invoke(command, args) {
          switch (command) {
            case 'overview':
              return Promise.resolve({ launcherVersion: '0.1.0', dataFolder: 'C:\\\\data', products: script.statuses });
            case 'refresh_product':
              return script.refreshFailure ? Promise.reject(script.refreshFailure) : Promise.resolve(statusOf(args.id));
            case 'install_product':
              return new Promise((resolve, reject) => installs.set(args.id, { resolve, reject }));
            default:
              return Promise.resolve(null);
          }
        },
        listen(event, handler) {
          progress = handler;
          return Promise.resolve(() => { progress = null; });
        },
      });
    })();
  `;
}

const blank = (id: string): ProductStatus => ({
  id,
  availability: 'available',
  message: null,
  latest: {
    version: '1.0.0',
    sizeBytes: 10_000_000,
    releasedAt: '2026-08-10T12:00:00Z',
    kind: 'archive',
    codeSigned: false,
  },
  installed: null,
  updateAvailable: false,
});

/** All three products published and none installed: the library offers "Install all". */
export const allInstallable: ProductStatus[] = [
  'tavelle-engine',
  'tavelle-zerith',
  'gaming-hub',
].map(blank);
