import { useEffect, useLayoutEffect, type MutableRef } from 'preact/hooks';

/**
 * When a view replaces the control that has keyboard focus (Install becomes a progress block, Cancel
 * goes away once unpacking starts, "Update to" becomes its bar), the browser drops focus to the
 * document body and the next Tab starts again at the top of the window. Regions that replace their
 * own controls carry `data-focus-scope`; when the focused control inside one of them disappears, the
 * region hands focus to its first enabled button, or else to its element marked
 * `data-focus-fallback`, or else (a region that emptied, such as the notifications after the last
 * one is dismissed) to what `elsewhere` names.
 */

let lastFocused: Element | null = null;
let lastScope: Element | null = null;

function remember(event: FocusEvent): void {
  lastFocused = event.target instanceof Element ? event.target : null;
  lastScope = lastFocused?.closest('[data-focus-scope]') ?? null;
}

/** Follows focus for the page's lifetime; the root view calls it once. */
export function useFocusTracking(): void {
  useEffect(() => {
    document.addEventListener('focusin', remember);
    return () => document.removeEventListener('focusin', remember);
  }, []);
}

/** True when the focused element was removed from the page and nothing else took focus since. */
function focusWasDropped(): boolean {
  const active = document.activeElement;
  return (
    (active === null || active === document.body) &&
    lastFocused !== null &&
    !lastFocused.isConnected
  );
}

/** Moves focus to the region's natural next control when the control that had it was removed from it. */
export function recoverFocusIn(
  scope: HTMLElement | null,
  elsewhere: () => HTMLElement | null = () => null,
): void {
  if (scope === null || lastScope !== scope || !focusWasDropped()) return;
  const target =
    scope.querySelector<HTMLElement>('button:not(:disabled)') ??
    scope.querySelector<HTMLElement>('[data-focus-fallback]') ??
    elsewhere();
  target?.focus();
}

/** Checks the region after every render, before the page is painted. */
export function useFocusRecovery(
  scope: MutableRef<HTMLElement | null>,
  elsewhere?: () => HTMLElement | null,
): void {
  useLayoutEffect(() => recoverFocusIn(scope.current, elsewhere));
}
