import { useRef } from 'preact/hooks';
import { productEyebrow, type ProductInfo } from '../catalog/catalog';
import { cardMeta, statusSummary } from '../format/status';
import type { LauncherState } from '../state/types';
import { useFocusRecovery } from './focusRecovery';
import { Parts, partsOf } from './Parts';
import { PrimaryActionButton } from './PrimaryActionButton';
import { ProgressBlock } from './ProgressBlock';
import { StatusPill } from './StatusPill';

interface Props {
  product: ProductInfo;
  launcher: LauncherState;
  onOpen: (id: string) => void;
}

export function ProductCard({ product, launcher, onOpen }: Props) {
  const status = launcher.statuses[product.id];
  const job = launcher.jobs[product.id];
  const foot = useRef<HTMLDivElement>(null);
  useFocusRecovery(foot);
  return (
    <article class="card" data-product={product.id}>
      <div class="card__art">
        <img class="card__glow" src={product.logo} alt="" aria-hidden="true" />
        <img class="card__logo" src={product.logo} alt="" width={64} height={64} />
        <StatusPill summary={statusSummary(status, job)} />
      </div>
      <div class="card__body">
        <span class="eyebrow">{productEyebrow(product)}</span>
        <h2 class="card__title">
          <button type="button" class="card__open" onClick={() => onOpen(product.id)}>
            {product.name}
          </button>
        </h2>
        <p class="card__text">{product.tagline}</p>
        <p class="card__meta">
          <Parts parts={partsOf(cardMeta(status))} />
        </p>
      </div>
      <div class="card__foot" ref={foot} data-focus-scope>
        {job ? (
          <ProgressBlock job={job} compact onCancel={() => launcher.cancel(product.id)} />
        ) : (
          <>
            <PrimaryActionButton launcher={launcher} id={product.id} small />
            <button type="button" class="btn btn--ghost btn--sm" onClick={() => onOpen(product.id)}>
              Details
            </button>
          </>
        )}
      </div>
    </article>
  );
}
