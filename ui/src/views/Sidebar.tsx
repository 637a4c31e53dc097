import wordmark from '../assets/velmora-wordmark.webp';
import { productCatalog } from '../catalog/catalog';
import { launcherUpdateLabel, statusSummary } from '../format/status';
import type { LauncherState } from '../state/types';
import { Icon } from './Icon';
import type { View } from './view';

interface Props {
  launcher: LauncherState;
  view: View;
  onNavigate: (view: View) => void;
  preview: boolean;
}

const current = (yes: boolean) => (yes ? ('page' as const) : undefined);

export function Sidebar({ launcher, view, onNavigate, preview }: Props) {
  const update = launcher.update;
  return (
    <aside class="sidebar">
      <div class="brand">
        <img class="brand__mark" src={wordmark} alt="Velmora" width={378} height={120} />
        <span class="brand__label">Launcher</span>
      </div>
      <nav class="nav" aria-label="Launcher sections">
        <button
          type="button"
          class="nav__item"
          aria-current={current(view.name === 'library')}
          onClick={() => onNavigate({ name: 'library' })}
        >
          <Icon name="grid" /> <span class="nav__name">Library</span>
        </button>
        <h2 class="nav__heading">Software</h2>
        {productCatalog.map((product) => {
          const summary = statusSummary(launcher.statuses[product.id], launcher.jobs[product.id]);
          return (
            <button
              key={product.id}
              type="button"
              class="nav__item"
              data-product={product.id}
              aria-current={current(view.name === 'product' && view.id === product.id)}
              onClick={() => onNavigate({ name: 'product', id: product.id })}
            >
              <img class="nav__logo" src={product.logo} alt="" width={24} height={24} />{' '}
              <span class="nav__name">{product.shortName}</span>
              <span
                class={`dot dot--${summary.tone}`}
                role="img"
                aria-label={summary.label}
                title={summary.label}
              />
            </button>
          );
        })}
      </nav>
      <div class="sidebar__foot">
        {(update.step === 'available' || update.step === 'downloading') && (
          <button
            type="button"
            class="nav__item nav__item--update"
            onClick={() => onNavigate({ name: 'settings' })}
          >
            <Icon name="update" />{' '}
            <span class="nav__name">{launcherUpdateLabel(update.update.version)}</span>
          </button>
        )}
        <button
          type="button"
          class="nav__item"
          aria-current={current(view.name === 'settings')}
          onClick={() => onNavigate({ name: 'settings' })}
        >
          <Icon name="settings" /> <span class="nav__name">Settings</span>
        </button>
        <div class="sidebar__version">
          {launcher.overview && <span>Version {launcher.overview.launcherVersion}</span>}
          {preview && <span class="sidebar__flag">Preview data</span>}
        </div>
      </div>
    </aside>
  );
}
