import { useRef } from 'preact/hooks';

/** A screen reader hears a progress text change at most this often within one phase. */
export const ANNOUNCE_EVERY_MS = 10_000;

export interface Announcement {
  /** What the live region holds: the text last announced. */
  text: string;
  /** The phase the text belongs to; a new phase is announced at once. */
  phase: string;
  /** When it was announced, in monotonic milliseconds. */
  at: number;
}

/**
 * What a polite live region should hold now. A progress label changes with every event, and a live
 * region reads every change aloud; so a new phase is announced at once, and within a phase the
 * current text replaces the announced one only when the last announcement is 10 seconds old.
 */
export function nextAnnouncement(
  previous: Announcement | null,
  phase: string,
  text: string,
  now: number,
): Announcement {
  if (previous === null || previous.phase !== phase) return { text, phase, at: now };
  if (text !== previous.text && now - previous.at >= ANNOUNCE_EVERY_MS)
    return { text, phase, at: now };
  return previous;
}

/** The text for a live region that follows `text` at the pace of `nextAnnouncement`. */
export function useAnnouncement(phase: string, text: string): string {
  const announced = useRef<Announcement | null>(null);
  announced.current = nextAnnouncement(announced.current, phase, text, performance.now());
  return announced.current.text;
}
