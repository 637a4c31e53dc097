import { productCatalog } from '../catalog/catalog';
import { platformName } from '../format/platform';
import type { LauncherState } from '../state/types';
import { Icon } from './Icon';
import { ProductCard } from './ProductCard';

export function LibraryPage({
  launcher,
  onOpen,
}: {
  launcher: LauncherState;
  onOpen: (id: string) => void;
}) {
  const installable = productCatalog.filter((product) => {
    const status = launcher.statuses[product.id];
    return status?.availability === 'available' && !status.installed;
  }).length;
  const checking = Object.values(launcher.checking).some(Boolean);
  return (
    <div class="page">
      <header class="page__head">
        <div class="page__intro">
          <span class="eyebrow">Library</span>
          <h1 class="page__title" tabIndex={-1}>
            Velmora for {platformName()}
          </h1>
          <p class="page__lede">
            Install, update and open Tavelle Engine, Tavelle Zerith IDE and the Orvanta Gaming Hub
            from one place.
          </p>
        </div>
        <div class="page__tools">
          {installable > 1 && (
            <button
              type="button"
              class="btn btn--primary btn--sm"
              disabled={launcher.installingAll || launcher.busy}
              onClick={() => void launcher.installAll()}
            >
              <Icon name="download" size={16} /> Install all
            </button>
          )}
          <button
            type="button"
            class="btn btn--secondary btn--sm"
            disabled={checking}
            onClick={() => void launcher.refreshAll()}
          >
            <Icon name="refresh" size={16} /> {checking ? 'Checking' : 'Check for updates'}
          </button>
        </div>
      </header>
      <div class="grid">
        {productCatalog.map((product) => (
          <ProductCard key={product.id} product={product} launcher={launcher} onOpen={onOpen} />
        ))}
      </div>
    </div>
  );
}
