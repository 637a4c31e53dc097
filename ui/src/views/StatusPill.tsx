import type { StatusSummary } from '../format/status';

export function StatusPill({ summary }: { summary: StatusSummary }) {
  return (
    <span class={`pill pill--${summary.tone}`}>
      <span class="pill__dot" aria-hidden="true" />
      {summary.label}
    </span>
  );
}
