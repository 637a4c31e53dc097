import { describe, expect, it } from 'vitest';
import { formatBytes, formatSpeed, formatTimeLeft, percentOf } from './numbers';

describe('formatBytes', () => {
  it.each([
    [512, '512 B'],
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1536, '1.5 KB'],
    [102_400, '100 KB'],
    [5_094_698, '4.9 MB'],
    [155_189_248, '148 MB'],
    [17_179_869_184, '16.0 GB'],
    [1024 ** 5 * 3, '3072 TB'],
    [0, '0 B'],
    [-5, '0 B'],
    [Number.NaN, '0 B'],
    [Number.POSITIVE_INFINITY, '0 B'],
  ])('%s bytes is %s', (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });

  it('adds per second for speeds', () => {
    expect(formatSpeed(1536)).toBe('1.5 KB/s');
  });
});

describe('percentOf', () => {
  it.each([
    [0, 0, 0],
    [5, 0, 0],
    [5, -1, 0],
    [1, 3, 33],
    [999, 1000, 99],
    [1000, 1000, 100],
    [1500, 1000, 100],
    [-10, 1000, 0],
    [29, 100, 29],
    [57, 100, 57],
    [Number.NaN, 100, 0],
    [29 * 2 ** 40, 100 * 2 ** 40, 29],
    [10 ** 15 - 1, 10 ** 15, 99],
    [Number.MAX_SAFE_INTEGER - 1, Number.MAX_SAFE_INTEGER, 99],
    [0.5, 1, 50],
  ])('%s of %s is %s%%', (part, whole, percent) => {
    expect(percentOf(part, whole)).toBe(percent);
  });

  it('is exact for every part of every whole up to 1000', () => {
    const wrong: string[] = [];
    for (let whole = 1; whole <= 1000; whole += 1) {
      for (let part = 0; part <= whole; part += 1) {
        // Whole-number division: take the remainder off first, then the quotient is exact.
        const hundredfold = part * 100;
        const expected = (hundredfold - (hundredfold % whole)) / whole;
        const actual = percentOf(part, whole);
        if (actual !== expected) wrong.push(`${part}/${whole}: ${actual}, not ${expected}`);
      }
    }
    expect(wrong).toEqual([]);
  });
});

describe('formatTimeLeft', () => {
  it.each([
    [100, 0, null],
    [0, 100, null],
    [-1, 100, null],
    [59, 1, 'less than a minute left'],
    [89, 1, 'about 1 min left'],
    [90, 1, 'about 2 min left'],
    [3540, 1, 'about 59 min left'],
    [3570, 1, 'about 1 h left'],
    [5400, 1, 'about 2 h left'],
    [10_000_000, 1000, 'about 3 h left'],
  ])('%s bytes at %s B/s: %s', (remaining, speed, text) => {
    expect(formatTimeLeft(remaining, speed)).toBe(text);
  });
});
