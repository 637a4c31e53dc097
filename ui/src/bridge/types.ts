// The shapes the service sends to the page. The page reads them as they arrive and never changes them.

export type Availability = 'unknown' | 'available' | 'unpublished' | 'unreachable';
export type PackageKind = 'archive' | 'installer';
export type ServicePhase = 'downloading' | 'unpacking' | 'installing';

export interface LatestBuild {
  version: string;
  sizeBytes: number;
  /** Free text from the manifest; publishers write an ISO 8601 date-time. */
  releasedAt: string | null;
  kind: PackageKind;
  codeSigned: boolean;
}

export interface InstalledCopy {
  version: string | null;
  location: string | null;
  managed: boolean;
  canLaunch: boolean;
}

export interface ProductStatus {
  id: string;
  availability: Availability;
  message: string | null;
  latest: LatestBuild | null;
  installed: InstalledCopy | null;
  updateAvailable: boolean;
}

export interface Overview {
  launcherVersion: string;
  dataFolder: string;
  products: ProductStatus[];
}

export interface InstallProgress {
  id: string;
  phase: ServicePhase;
  received: number;
  total: number;
}

export interface LauncherUpdate {
  version: string;
  sizeBytes: number;
}

export type ProgressHandler = (progress: InstallProgress) => void;
export type Unsubscribe = () => void;

/** The page's one channel to the service: the host bridge inside the window, the preview in a browser. */
export interface Bridge {
  readonly preview: boolean;
  overview(): Promise<Overview>;
  refreshProduct(id: string): Promise<ProductStatus>;
  installProduct(id: string): Promise<ProductStatus>;
  cancelInstall(id: string): Promise<void>;
  launchProduct(id: string): Promise<void>;
  uninstallProduct(id: string): Promise<ProductStatus>;
  openProductFolder(id: string): Promise<void>;
  openDataFolder(): Promise<void>;
  openLink(key: string): Promise<void>;
  checkLauncherUpdate(): Promise<LauncherUpdate | null>;
  installLauncherUpdate(): Promise<void>;
  onProgress(handler: ProgressHandler): Promise<Unsubscribe>;
}
