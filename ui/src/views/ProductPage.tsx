import { useRef, useState } from 'preact/hooks';
import { productById, productEyebrow } from '../catalog/catalog';
import { detailFacts, productNotice, statusSummary } from '../format/status';
import type { LauncherState } from '../state/types';
import { useFocusRecovery } from './focusRecovery';
import { Icon } from './Icon';
import { PrimaryActionButton } from './PrimaryActionButton';
import { ProgressBlock } from './ProgressBlock';
import { StatusPill } from './StatusPill';

interface Props {
  launcher: LauncherState;
  id: string;
  onBack: () => void;
}

export function ProductPage({ launcher, id, onBack }: Props) {
  const product = productById(id);
  const status = launcher.statuses[id];
  const job = launcher.jobs[id];
  const installed = status?.installed ?? null;
  // Closed whenever the page is created, which happens on every change of view.
  const [confirming, setConfirming] = useState(false);
  const notice = productNotice(product.name, status);
  const actions = useRef<HTMLElement>(null);
  const uninstallButton = useRef<HTMLButtonElement>(null);
  useFocusRecovery(actions);

  const confirmShown = confirming && installed?.managed === true && !job;
  const confirmId = `confirm-${id}`;

  const startUninstall = () => {
    if (installed?.managed) setConfirming(true);
    else void launcher.uninstall(id);
  };
  /** Closes the confirmation and gives focus back to the button that opened it. */
  const closeConfirm = () => {
    setConfirming(false);
    uninstallButton.current?.focus();
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Escape' && confirmShown) {
      event.preventDefault();
      closeConfirm();
    }
  };

  return (
    <div class="page" data-product={id} onKeyDown={onKeyDown}>
      <button type="button" class="back" onClick={onBack}>
        <Icon name="back" size={16} /> Library
      </button>
      <section class="hero">
        <img class="hero__glow" src={product.logo} alt="" aria-hidden="true" />
        <img class="hero__logo" src={product.logo} alt="" width={112} height={112} />
        <div class="hero__text">
          <span class="eyebrow eyebrow--accent">{productEyebrow(product)}</span>
          <h1 class="hero__title" tabIndex={-1}>
            {product.name}
          </h1>
          <p class="hero__tagline">{product.tagline}</p>
          <div class="hero__pill">
            <StatusPill summary={statusSummary(status, job)} />
          </div>
        </div>
      </section>
      <section class="actions" aria-label="Actions" ref={actions} data-focus-scope>
        {job ? (
          <ProgressBlock job={job} onCancel={() => launcher.cancel(id)} />
        ) : (
          <div class="actions__row">
            <div class="actions__group">
              <PrimaryActionButton launcher={launcher} id={id} />
              {status?.updateAvailable && installed?.canLaunch && (
                <button
                  type="button"
                  class="btn btn--secondary"
                  disabled={launcher.opening[id] === true}
                  onClick={() => void launcher.launch(id)}
                >
                  <Icon name="play" /> Launch
                </button>
              )}
            </div>
            <div class="actions__group actions__group--more">
              {installed?.location && (
                <button
                  type="button"
                  class="btn btn--ghost"
                  onClick={() => launcher.openFolder(id)}
                >
                  <Icon name="folder" /> Open folder
                </button>
              )}
              {installed && (
                <button
                  type="button"
                  class="btn btn--ghost"
                  ref={uninstallButton}
                  aria-expanded={installed.managed ? confirmShown : undefined}
                  aria-controls={confirmShown ? confirmId : undefined}
                  onClick={startUninstall}
                >
                  <Icon name="trash" /> Uninstall
                </button>
              )}
              {confirmShown && (
                <div
                  class="confirm"
                  id={confirmId}
                  role="group"
                  aria-label={`Remove ${product.name}`}
                  aria-describedby={`${confirmId}-text`}
                >
                  <p class="confirm__text" id={`${confirmId}-text`}>
                    Remove {product.name}? This deletes its folder, including anything saved inside
                    it.
                  </p>
                  <div class="confirm__buttons">
                    <button
                      type="button"
                      class="btn btn--danger btn--sm"
                      onClick={() => {
                        closeConfirm();
                        void launcher.uninstall(id);
                      }}
                    >
                      Remove
                    </button>
                    <button type="button" class="btn btn--ghost btn--sm" onClick={closeConfirm}>
                      Keep
                    </button>
                  </div>
                </div>
              )}
              <button
                type="button"
                class="btn btn--ghost"
                onClick={() => launcher.openLink(product.link)}
              >
                <Icon name="external" /> Website
              </button>
            </div>
          </div>
        )}
        {notice && (
          <div class={notice.kind === 'problem' ? 'notice notice--problem' : 'notice'}>
            <Icon name={notice.kind === 'problem' ? 'alert' : 'info'} />
            <p class="notice__text">{notice.text}</p>
          </div>
        )}
      </section>
      <div class="columns">
        <section class="panel">
          <h2 class="panel__title">About</h2>
          <p class="panel__text">{product.summary}</p>
          <ul class="ticks">
            {product.highlights.map((highlight) => (
              <li key={highlight}>
                <Icon name="check" size={16} /> <span>{highlight}</span>
              </li>
            ))}
          </ul>
        </section>
        <section class="panel">
          <h2 class="panel__title">Details</h2>
          <dl class="facts">
            {detailFacts(status).map((fact) => (
              <div class="facts__row" key={fact.label}>
                <dt>{fact.label}</dt>
                <dd class={fact.mono ? 'mono' : undefined}>{fact.value}</dd>
              </div>
            ))}
          </dl>
        </section>
      </div>
    </div>
  );
}
