import type { ProductStatus } from '../bridge/types';
import type { Job, UpdateState } from '../state/types';
import { formatBytes, percentOf } from './numbers';
import { isLinuxBuild, platformName, thisMachine } from './platform';
import { formatReleaseDate } from './releaseDate';

export type Tone = 'ready' | 'installed' | 'update' | 'busy' | 'muted' | 'problem';

export interface StatusSummary {
  tone: Tone;
  label: string;
}

/** A product still being looked up has no status yet. */
type MaybeStatus = ProductStatus | null | undefined;

export function statusSummary(status: MaybeStatus, job: Job | null | undefined): StatusSummary {
  if (job) {
    if (job.phase === 'unpacking') return { tone: 'busy', label: 'Unpacking' };
    if (job.phase === 'installing') return { tone: 'busy', label: 'Setup open' };
    return { tone: 'busy', label: 'Downloading' };
  }
  if (!status) return { tone: 'muted', label: 'Checking' };
  if (status.updateAvailable) return { tone: 'update', label: 'Update available' };
  if (status.installed) return { tone: 'installed', label: 'Installed' };
  switch (status.availability) {
    case 'available':
      return { tone: 'ready', label: 'Ready to install' };
    case 'unpublished':
      return { tone: 'muted', label: 'Not published yet' };
    case 'unreachable':
      return { tone: 'problem', label: 'Could not check' };
    default:
      return { tone: 'muted', label: 'Checking' };
  }
}

export type PrimaryActionKind = 'install' | 'update' | 'launch' | 'retry' | 'none';

export function primaryActionKind(status: MaybeStatus): PrimaryActionKind {
  if (!status) return 'none';
  if (status.updateAvailable) return 'update';
  if (status.installed) return status.installed.canLaunch ? 'launch' : 'none';
  if (status.availability === 'available') return 'install';
  if (status.availability === 'unreachable') return 'retry';
  return 'none';
}

const LOOKING = 'Looking for the current build';

export function cardMeta(status: MaybeStatus): string {
  if (!status) return LOOKING;
  const { installed, latest } = status;
  if (installed && latest && status.updateAvailable) {
    return `${installed.version ?? 'Installed'} installed · ${latest.version} available`;
  }
  if (installed)
    return installed.version ? `Version ${installed.version}` : `Installed on ${thisMachine()}`;
  if (latest) return `Version ${latest.version} · ${formatBytes(latest.sizeBytes)}`;
  if (status.availability === 'unpublished') return `No ${platformName()} build published yet`;
  if (status.availability === 'unreachable') return 'The download service did not answer';
  return LOOKING;
}

export interface ProductNotice {
  kind: 'problem' | 'info';
  text: string;
}

export function productNotice(name: string, status: MaybeStatus): ProductNotice | null {
  if (!status) return null;
  if (status.availability === 'unreachable') {
    return {
      kind: 'problem',
      text: status.message ?? 'The Velmora download service could not be reached.',
    };
  }
  if (status.availability === 'unpublished') {
    return {
      kind: 'info',
      text: status.installed
        ? `${name} has no published build yet, so the launcher cannot update it. The copy on ${thisMachine()} still opens from here.`
        : `${name} has no published ${platformName()} build yet. Once its first release is published it appears here, ready to install.`,
    };
  }
  if (status.installed?.managed) {
    return {
      kind: 'info',
      text: `The launcher keeps ${name} in its own folder and replaces that folder on every update. Keep your own projects somewhere else.`,
    };
  }
  if (
    status.latest &&
    status.latest.kind === 'installer' &&
    !status.latest.codeSigned &&
    !status.installed
  ) {
    return {
      kind: 'info',
      text: 'This build is not code signed yet, so Windows may ask you to confirm before setup starts. The launcher checks the download against its published SHA-256 checksum first.',
    };
  }
  return null;
}

export interface DetailFact {
  label: string;
  value: string;
  mono?: boolean;
}

export function detailFacts(status: MaybeStatus): DetailFact[] {
  const installed = status?.installed ?? null;
  const latest = status?.latest ?? null;
  const facts: DetailFact[] = [
    {
      label: 'Installed version',
      value: installed ? (installed.version ?? 'Unknown') : 'Not installed',
    },
    { label: 'Latest version', value: latest ? latest.version : missingLatest(status) },
  ];
  if (latest) {
    facts.push({ label: 'Download size', value: formatBytes(latest.sizeBytes) });
    const released = formatReleaseDate(latest.releasedAt);
    if (released) facts.push({ label: 'Released', value: released });
    facts.push({
      label: 'Package',
      value: latest.kind === 'installer' ? 'Setup program' : 'Portable build (ZIP)',
    });
    facts.push({ label: 'Code signing', value: latest.codeSigned ? 'Signed' : 'Not signed yet' });
  }
  facts.push({ label: 'Platform', value: `${platformName()}, 64-bit` });
  if (installed?.location) facts.push({ label: 'Location', value: installed.location, mono: true });
  return facts;
}

function missingLatest(status: MaybeStatus): string {
  if (status?.availability === 'unpublished') return 'Not published yet';
  if (status?.availability === 'unreachable') return 'Could not check';
  return 'Checking';
}

export function updateHint(update: UpdateState, busy: boolean): string {
  switch (update.step) {
    case 'checking':
      return 'Checking for a newer version.';
    case 'current':
      return 'You have the latest version.';
    case 'available':
      if (isLinuxBuild()) return packageManagerHint(update.update.version);
      return busy
        ? `Version ${update.update.version} is ready. Wait for the current install to finish first.`
        : `Version ${update.update.version} is ready (${formatBytes(update.update.sizeBytes)}). The launcher closes and its setup opens.`;
    case 'downloading':
      return `Downloading version ${update.update.version}: ${percentOf(update.received, update.total)}%`;
    case 'failed':
      return update.message;
    case 'idle':
      return 'The launcher looks for a newer version each time it starts.';
  }
}

/** The Linux launcher came from the package manager, which alone replaces it. */
function packageManagerHint(version: string): string {
  return `Version ${version} is available from your package manager. Update the velmora-launcher package to get it.`;
}

/** Whether the settings row offers to download and run the launcher's own update. */
export function offersLauncherDownload(): boolean {
  return !isLinuxBuild();
}

/** The sidebar's entry that leads to the settings row of a newer launcher. */
export function launcherUpdateLabel(version: string): string {
  return offersLauncherDownload() ? `Update to ${version}` : `Version ${version} available`;
}
