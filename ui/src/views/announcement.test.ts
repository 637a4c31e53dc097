import { describe, expect, it } from 'vitest';
import { ANNOUNCE_EVERY_MS, nextAnnouncement, type Announcement } from './announcement';

/** Feeds (time, phase, text) steps through the throttle and lists what the live region announced. */
function announced(steps: readonly [number, string, string][]): string[] {
  let current: Announcement | null = null;
  const heard: string[] = [];
  for (const [now, phase, text] of steps) {
    const next = nextAnnouncement(current, phase, text, now);
    if (next !== current) heard.push(next.text);
    current = next;
  }
  return heard;
}

describe('nextAnnouncement', () => {
  it('announces a minute of download progress once per phase and then at most every 10 seconds', () => {
    let current: Announcement | null = nextAnnouncement(null, 'starting', 'Getting ready', 0);
    const times: number[] = [];
    // One event every 120 ms for a minute, each with a new percentage.
    for (let at = 100; at <= 60_100; at += 120) {
      const next = nextAnnouncement(
        current,
        'downloading',
        `Downloading ${Math.floor(at / 601)}%`,
        at,
      );
      if (next !== current) times.push(at);
      current = next;
    }
    expect(times[0]).toBe(100);
    expect(times).toHaveLength(6);
    for (let i = 1; i < times.length; i += 1)
      expect(times[i]! - times[i - 1]!).toBeGreaterThanOrEqual(ANNOUNCE_EVERY_MS);
    // The text announced is the current one, not the first of the interval.
    expect(current.text).toBe(`Downloading ${Math.floor(times.at(-1)! / 601)}%`);
    expect(nextAnnouncement(current, 'unpacking', 'Unpacking files', 60_200).text).toBe(
      'Unpacking files',
    );
  });

  it.each([
    [
      'the same text after the interval',
      [
        [0, 'downloading', 'Downloading 5%'],
        [20_000, 'downloading', 'Downloading 5%'],
      ],
      ['Downloading 5%'],
    ],
    [
      'a new text just before the interval',
      [
        [0, 'downloading', 'Downloading 5%'],
        [ANNOUNCE_EVERY_MS - 1, 'downloading', 'Downloading 6%'],
      ],
      ['Downloading 5%'],
    ],
    [
      'a new text exactly at the interval',
      [
        [0, 'downloading', 'Downloading 5%'],
        [ANNOUNCE_EVERY_MS, 'downloading', 'Downloading 6%'],
      ],
      ['Downloading 5%', 'Downloading 6%'],
    ],
    [
      'a phase change right away',
      [
        [0, 'downloading', 'Downloading 99%'],
        [10, 'installing', 'Setup is open'],
      ],
      ['Downloading 99%', 'Setup is open'],
    ],
  ] as const)('%s', (_case, steps, heard) => {
    expect(announced(steps as unknown as [number, string, string][])).toEqual(heard);
  });
});
