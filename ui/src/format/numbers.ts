const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'] as const;

/** Rounds to the nearest whole number with halves going up (Math.round does exactly that). */
const roundHalfUp = (value: number): number => Math.round(value);

export function formatBytes(n: number): string {
  if (!Number.isFinite(n) || n <= 0) return '0 B';
  let value = n;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  if (unit === 0 || value >= 100) return `${roundHalfUp(value)} ${UNITS[unit]}`;
  // One decimal, halves up; going through tenths avoids toFixed's binary rounding surprises.
  return `${(roundHalfUp(value * 10) / 10).toFixed(1)} ${UNITS[unit]}`;
}

export function formatSpeed(bytesPerSecond: number): string {
  return `${formatBytes(bytesPerSecond)}/s`;
}

export function percentOf(part: number, whole: number): number {
  if (!(whole > 0)) return 0;
  const percent = Math.floor((part / whole) * 100);
  return Math.min(100, Math.max(0, percent));
}

/** No text when no estimate is possible. */
export function formatTimeLeft(remaining: number, speed: number): string | null {
  if (!(speed > 0) || !(remaining > 0)) return null;
  const seconds = remaining / speed;
  if (seconds < 60) return 'less than a minute left';
  const minutes = roundHalfUp(seconds / 60);
  if (minutes < 60) return `about ${minutes} min left`;
  return `about ${roundHalfUp(minutes / 60)} h left`;
}

/** The release date in the page's default locale and time zone, or null when the text is no date. */
export function formatReleaseDate(text: string | null | undefined): string | null {
  if (text == null || text === '') return null;
  const time = Date.parse(text);
  if (Number.isNaN(time)) return null;
  return new Intl.DateTimeFormat(undefined, { day: 'numeric', month: 'short', year: 'numeric' }).format(
    new Date(time),
  );
}
