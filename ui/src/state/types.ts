import type { LauncherUpdate, Overview, ProductStatus, ServicePhase } from '../bridge/types';

/** "starting" is the page's own phase while it waits for the first progress event. */
export type JobPhase = 'starting' | ServicePhase;

/** One running product install, as the latest progress event describes it. */
export interface Job {
  phase: JobPhase;
  /** Bytes while downloading, files while unpacking. */
  received: number;
  total: number;
  /** Smoothed bytes per second; 0 while there is no estimate. */
  speed: number;
}

export type UpdateState =
  | { step: 'idle' }
  | { step: 'checking' }
  | { step: 'current' }
  | { step: 'available'; update: LauncherUpdate }
  | { step: 'downloading'; update: LauncherUpdate; received: number; total: number }
  | { step: 'failed'; message: string };

export type ToastKind = 'success' | 'error' | 'info';

export interface Toast {
  id: number;
  kind: ToastKind;
  text: string;
}

export interface LauncherFields {
  overview: Overview | null;
  startError: string | null;
  statuses: Readonly<Record<string, ProductStatus>>;
  checking: Readonly<Record<string, boolean>>;
  jobs: Readonly<Record<string, Job>>;
  opening: Readonly<Record<string, boolean>>;
  installingAll: boolean;
  update: UpdateState;
  toasts: readonly Toast[];
  busy: boolean;
}

export interface LauncherActions {
  refresh(id: string): Promise<void>;
  refreshAll(): Promise<void>;
  install(id: string): Promise<boolean>;
  installAll(): Promise<void>;
  cancel(id: string): void;
  launch(id: string): Promise<void>;
  uninstall(id: string): Promise<void>;
  openFolder(id: string): void;
  openDataFolder(): void;
  openLink(key: string): void;
  checkUpdate(quiet?: boolean): Promise<void>;
  installUpdate(): Promise<void>;
  dismiss(id: number): void;
}

/** Everything a view reads and every action it can start. */
export type LauncherState = LauncherFields & LauncherActions;
