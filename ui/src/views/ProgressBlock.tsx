import { formatBytes, formatSpeed, formatTimeLeft, percentOf } from '../format/numbers';
import type { Job } from '../state/types';
import { useAnnouncement } from './announcement';
import { Parts } from './Parts';

interface JobTexts {
  percentage: number | null;
  label: string;
  detail: string[] | null;
}

function jobTexts(job: Job): JobTexts {
  const percentage = job.total > 0 ? percentOf(job.received, job.total) : null;
  switch (job.phase) {
    case 'downloading': {
      const parts = [`${formatBytes(job.received)} of ${formatBytes(job.total)}`];
      if (job.speed > 0) parts.push(formatSpeed(job.speed));
      const left = formatTimeLeft(job.total - job.received, job.speed);
      if (left) parts.push(left);
      return { percentage, label: `Downloading ${percentage ?? 0}%`, detail: parts };
    }
    case 'unpacking':
      return {
        percentage,
        label: 'Unpacking files',
        detail: job.total > 0 ? [`${job.received} of ${job.total} files`] : null,
      };
    case 'installing':
      return {
        percentage: null,
        label: 'Setup is open',
        detail: ['Finish the setup window to continue.'],
      };
    case 'starting':
      return { percentage: null, label: 'Getting ready', detail: null };
  }
}

interface Props {
  job: Job;
  onCancel: () => void;
  compact?: boolean;
}

export function ProgressBlock({ job, onCancel, compact = false }: Props) {
  const { percentage, label, detail } = jobTexts(job);
  const announced = useAnnouncement(job.phase, label);
  const cancellable = job.phase === 'starting' || job.phase === 'downloading';
  return (
    // Focusable from script only: it takes focus when Cancel goes away while focused.
    <div class={compact ? 'job job--compact' : 'job'} tabIndex={-1} data-focus-fallback>
      <div class="job__row">
        <span class="job__text">{label}</span>
        {cancellable && (
          <button type="button" class="btn btn--ghost btn--sm" onClick={onCancel}>
            Cancel
          </button>
        )}
      </div>
      {/* The label changes with every event; the status that screen readers follow changes calmly. */}
      <span class="visually-hidden" role="status">
        {announced}
      </span>
      <progress class="bar" max={100} value={percentage ?? undefined} aria-label={label} />
      {!compact && detail && (
        <div class="job__detail">
          <Parts parts={detail} />
        </div>
      )}
    </div>
  );
}
