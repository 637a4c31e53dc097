// Made-up data for opening the page in an ordinary browser, where no launcher service answers.
// Timers imitate the service's pace; nothing real is ever installed, launched or opened.
import { DOWNLOAD_CANCELLED, LAUNCHER_PROGRESS_ID } from '../bridge/constants';
import type {
  Availability,
  Bridge,
  InstallProgress,
  LatestBuild,
  LauncherUpdate,
  ProductStatus,
  ProgressHandler,
} from '../bridge/types';

export type PreviewMode = 'today' | 'full' | 'offline';

const MIB = 1_048_576;
export const PREVIEW_DATA_FOLDER = 'C:\\Users\\you\\AppData\\Local\\Velmora\\Launcher';
export const OFFLINE_MESSAGE =
  'The Velmora download service could not be reached. Check your connection and try again.';
export const NO_BUILD = 'This product has no published build yet.';
export const ALREADY_CURRENT = 'The launcher is already up to date.';
export const PREVIEW_STOPS =
  'The browser preview stops here. The app would now close and open the new setup.';

const PRODUCT_IDS = ['tavelle-engine', 'tavelle-zerith', 'gaming-hub'] as const;

const DOWNLOAD_STEPS = 48;
const DOWNLOAD_STEP_MS = 110;
const UNPACK_FILES = 300;
const UNPACK_STEP = 30;
const UNPACK_STEP_MS = 120;
const SETUP_MS = 2400;
const UPDATE_STEPS = 20;
const UPDATE_STEP_MS = 120;

export function previewMode(query: string): PreviewMode {
  const demo = new URLSearchParams(query).get('demo');
  if (demo === 'full') return 'full';
  if (demo === 'offline') return 'offline';
  return 'today';
}

function blank(
  id: string,
  availability: Availability,
  message: string | null = null,
): ProductStatus {
  return { id, availability, message, latest: null, installed: null, updateAvailable: false };
}

const hubBuild: LatestBuild = {
  version: '0.1.0-beta.1',
  sizeBytes: 5_094_698,
  releasedAt: '2026-08-10T12:00:00Z',
  kind: 'installer',
  codeSigned: false,
};

function startingStatuses(mode: PreviewMode): ProductStatus[] {
  if (mode === 'offline') return PRODUCT_IDS.map((id) => blank(id, 'unreachable', OFFLINE_MESSAGE));
  const hub: ProductStatus = { ...blank('gaming-hub', 'available'), latest: hubBuild };
  if (mode === 'today')
    return [blank('tavelle-engine', 'unpublished'), blank('tavelle-zerith', 'unpublished'), hub];
  return [
    {
      ...blank('tavelle-engine', 'available'),
      latest: {
        version: '0.4.0',
        sizeBytes: 148 * MIB,
        releasedAt: '2026-11-18T12:00:00Z',
        kind: 'archive',
        codeSigned: false,
      },
      installed: {
        version: '0.4.0',
        location: `${PREVIEW_DATA_FOLDER}\\apps\\tavelle-engine\\0.4.0\\TavelleEngine`,
        managed: true,
        canLaunch: true,
      },
    },
    {
      ...blank('tavelle-zerith', 'available'),
      latest: {
        version: '0.9.2',
        sizeBytes: 186 * MIB,
        releasedAt: '2026-12-02T12:00:00Z',
        kind: 'installer',
        codeSigned: false,
      },
      installed: {
        version: '0.9.0',
        location: 'C:\\Users\\you\\AppData\\Local\\Programs\\Tavelle Zerith',
        managed: false,
        canLaunch: true,
      },
      updateAvailable: true,
    },
    hub,
  ];
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** The page's bridge when it runs outside the launcher's window; `query` is the address's query part. */
export function createPreviewBridge(query: string): Bridge {
  const mode = previewMode(query);
  const statuses = new Map(startingStatuses(mode).map((status) => [status.id, status]));
  const offeredUpdate: LauncherUpdate | null =
    mode === 'full' ? { version: '0.2.0', sizeBytes: 4 * MIB } : null;
  const handlers = new Set<ProgressHandler>();
  const stopRequested = new Set<string>();

  const statusOf = (id: string): ProductStatus => statuses.get(id) ?? blank(id, 'unknown');
  const emit = (progress: InstallProgress) => {
    for (const handler of [...handlers]) handler(progress);
  };

  async function installProduct(id: string): Promise<ProductStatus> {
    const before = statusOf(id);
    const build = before.latest;
    if (!build) throw NO_BUILD;
    stopRequested.delete(id);
    for (let step = 0; step <= DOWNLOAD_STEPS; step++) {
      if (stopRequested.has(id)) throw DOWNLOAD_CANCELLED;
      const received = Math.round((build.sizeBytes * step) / DOWNLOAD_STEPS);
      emit({ id, phase: 'downloading', received, total: build.sizeBytes });
      await wait(DOWNLOAD_STEP_MS);
    }
    if (build.kind === 'archive') {
      for (let done = 0; done <= UNPACK_FILES; done += UNPACK_STEP) {
        emit({ id, phase: 'unpacking', received: done, total: UNPACK_FILES });
        await wait(UNPACK_STEP_MS);
      }
    } else {
      emit({ id, phase: 'installing', received: 0, total: 0 });
      await wait(SETUP_MS);
    }
    const after: ProductStatus = {
      ...statusOf(id),
      installed: {
        version: build.version,
        location:
          build.kind === 'archive'
            ? `${PREVIEW_DATA_FOLDER}\\apps\\${id}\\${build.version}`
            : (before.installed?.location ?? null),
        managed: build.kind === 'archive',
        canLaunch: true,
      },
      updateAvailable: false,
    };
    statuses.set(id, after);
    return after;
  }

  async function installLauncherUpdate(): Promise<void> {
    if (!offeredUpdate) throw ALREADY_CURRENT;
    for (let step = 0; step <= UPDATE_STEPS; step++) {
      const received = Math.round((offeredUpdate.sizeBytes * step) / UPDATE_STEPS);
      emit({
        id: LAUNCHER_PROGRESS_ID,
        phase: 'downloading',
        received,
        total: offeredUpdate.sizeBytes,
      });
      await wait(UPDATE_STEP_MS);
    }
    throw PREVIEW_STOPS;
  }

  return {
    preview: true,
    async overview() {
      return {
        launcherVersion: '0.1.0',
        dataFolder: PREVIEW_DATA_FOLDER,
        products: PRODUCT_IDS.map((id) => ({
          ...blank(id, 'unknown'),
          installed: statusOf(id).installed,
        })),
      };
    },
    async refreshProduct(id) {
      await wait(600);
      return statusOf(id);
    },
    installProduct,
    async cancelInstall(id) {
      stopRequested.add(id);
    },
    async launchProduct() {
      await wait(300);
    },
    async uninstallProduct(id) {
      await wait(300);
      const after = { ...statusOf(id), installed: null, updateAvailable: false };
      statuses.set(id, after);
      return after;
    },
    async openProductFolder() {},
    async openDataFolder() {},
    async openLink() {},
    async checkLauncherUpdate() {
      await wait(500);
      if (mode === 'offline') throw OFFLINE_MESSAGE;
      return offeredUpdate;
    },
    installLauncherUpdate,
    async onProgress(handler) {
      handlers.add(handler);
      return () => {
        handlers.delete(handler);
      };
    },
  };
}
