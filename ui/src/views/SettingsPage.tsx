import { settingsLinks } from '../catalog/catalog';
import { percentOf } from '../format/numbers';
import { offersLauncherDownload, updateHint } from '../format/status';
import { useRef } from 'preact/hooks';
import type { LauncherState } from '../state/types';
import { useAnnouncement } from './announcement';
import { useFocusRecovery } from './focusRecovery';
import { Icon } from './Icon';

export function SettingsPage({ launcher }: { launcher: LauncherState }) {
  const { update, overview, busy } = launcher;
  const failed = update.step === 'failed';
  const hint = updateHint(update, busy);
  // The hint counts percentages while the update downloads; screen readers hear it at a calm pace.
  const announcedHint = useAnnouncement(update.step, hint);
  const launcherPanel = useRef<HTMLElement>(null);
  useFocusRecovery(launcherPanel);
  return (
    <div class="page">
      <header class="page__head">
        <div class="page__intro">
          <span class="eyebrow">Settings</span>
          <h1 class="page__title" tabIndex={-1}>
            Launcher settings
          </h1>
        </div>
      </header>

      <section class="panel" ref={launcherPanel} data-focus-scope>
        <h2 class="panel__title">Launcher</h2>
        <div class="row">
          <div class="row__text">
            <span class="row__label">
              {overview ? `Version ${overview.launcherVersion}` : 'Version'}
            </span>
            <p class={failed ? 'row__hint row__hint--problem' : 'row__hint'}>{hint}</p>
            <span class="visually-hidden" role="status">
              {announcedHint}
            </span>
          </div>
          {update.step === 'available' && offersLauncherDownload() && (
            <button
              type="button"
              class="btn btn--primary btn--sm"
              disabled={busy}
              onClick={() => void launcher.installUpdate()}
            >
              <Icon name="update" size={16} /> Update to {update.update.version}
            </button>
          )}
          {(update.step !== 'available' || !offersLauncherDownload()) &&
            update.step !== 'downloading' && (
              <button
                type="button"
                class="btn btn--secondary btn--sm"
                disabled={update.step === 'checking'}
                onClick={() => void launcher.checkUpdate()}
              >
                <Icon name="refresh" size={16} /> Check for updates
              </button>
            )}
        </div>
        {update.step === 'downloading' && (
          <progress
            class="bar"
            max={100}
            value={update.total > 0 ? percentOf(update.received, update.total) : undefined}
            aria-label="Downloading the launcher update"
            tabIndex={-1}
            data-focus-fallback
          />
        )}
      </section>

      <section class="panel">
        <h2 class="panel__title">Storage</h2>
        <div class="row">
          <div class="row__text">
            <span class="row__label">Launcher folder</span>
            {overview && <span class="row__path">{overview.dataFolder}</span>}
            <p class="row__hint">
              Portable builds are unpacked here. Downloads are deleted once they have been checked
              and installed.
            </p>
          </div>
          <button
            type="button"
            class="btn btn--secondary btn--sm"
            onClick={() => launcher.openDataFolder()}
          >
            <Icon name="folder" size={16} /> Open folder
          </button>
        </div>
      </section>

      <section class="panel">
        <h2 class="panel__title">Download checks</h2>
        <p class="panel__text">
          Every download comes from the Velmora release bucket and is checked against the SHA-256
          checksum in its release manifest before it is opened. A file that does not match is
          discarded.
        </p>
      </section>

      <section class="panel">
        <h2 class="panel__title">Velmora</h2>
        <div class="links">
          {settingsLinks.map((link) => (
            <button
              key={link.key}
              type="button"
              class="btn btn--secondary btn--sm"
              onClick={() => launcher.openLink(link.key)}
            >
              {link.label} <Icon name="external" size={14} />
            </button>
          ))}
        </div>
      </section>
    </div>
  );
}
