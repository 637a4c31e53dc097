import { useRef } from 'preact/hooks';
import type { Toast } from '../state/types';
import { useFocusRecovery } from './focusRecovery';
import { Icon, type IconName } from './Icon';

const toastIcons: Record<Toast['kind'], IconName> = {
  success: 'check',
  error: 'alert',
  info: 'info',
};

export function ToastItem({ toast, onDismiss }: { toast: Toast; onDismiss: (id: number) => void }) {
  return (
    <div class={`toast toast--${toast.kind}`}>
      <Icon name={toastIcons[toast.kind]} />
      <p class="toast__text">{toast.text}</p>
      <button
        type="button"
        class="toast__close"
        aria-label="Dismiss"
        onClick={() => onDismiss(toast.id)}
      >
        <Icon name="close" size={14} />
      </button>
    </div>
  );
}

export function ToastRegion({
  toasts,
  onDismiss,
}: {
  toasts: readonly Toast[];
  onDismiss: (id: number) => void;
}) {
  // Dismissing one notification hands focus to the next one's close button; dismissing the last
  // one hands it to the current view's heading, where the keyboard goes on through the content.
  const region = useRef<HTMLElement>(null);
  useFocusRecovery(region, () => document.querySelector<HTMLElement>('main h1'));
  return (
    <section
      class="toasts"
      aria-label="Notifications"
      aria-live="polite"
      ref={region}
      data-focus-scope
    >
      {toasts.map((toast) => (
        <ToastItem key={toast.id} toast={toast} onDismiss={onDismiss} />
      ))}
    </section>
  );
}
