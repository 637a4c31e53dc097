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

/**
 * The whole percentage of part in whole, rounded down and kept within 0 through 100. Byte and file
 * counts are whole numbers, so the quotient is taken in integers: dividing in floating point first
 * turns 29 of 100 into 28.999999999999996 and the floor into 28.
 */
export function percentOf(part: number, whole: number): number {
  if (!(whole > 0) || !(part > 0)) return 0;
  if (part >= whole) return 100;
  if (Number.isSafeInteger(part) && Number.isSafeInteger(whole)) {
    return Number((BigInt(part) * 100n) / BigInt(whole));
  }
  // Fractions never come from the service; keep them within the bounds all the same.
  return Math.min(99, Math.max(0, Math.floor((part * 100) / whole)));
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
