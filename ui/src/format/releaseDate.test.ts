import { describe, expect, it } from 'vitest';
import { formatReleaseDate } from './releaseDate';

// Zones on both sides of UTC, including the furthest ahead, so a shift of the day would show.
const ZONES = [
  'UTC',
  'America/Los_Angeles',
  'Europe/Berlin',
  'Pacific/Kiritimati',
  'Pacific/Pago_Pago',
] as const;

describe('formatReleaseDate', () => {
  it.each([
    null,
    undefined,
    '',
    'spring',
    'Release 5',
    'build 12',
    '12',
    '2026',
    '2026-08',
    '2026-8-10',
    '10 Aug 2026',
    'Aug 10, 2026',
    '2026/08/10',
    ' 2026-08-10',
    '2026-08-10 ',
    '2026-13-45',
    '2026-00-10',
    '2026-08-00',
    '2026-02-29',
    '1900-02-29',
    '2026-04-31',
    '2026-02-30T10:00:00Z',
    '2026-08-10T24:00:00Z',
    '2026-08-10T12:60:00Z',
    '2026-08-10T12:00:61Z',
    '2026-08-10T12:00:60Z',
    '2026-12-31T23:59:60+01:00',
    '2026-08-10T12:00:00',
    '2026-08-10T12:00Z',
    '2026-08-10 12:00:00Z',
    '2026-08-10T12:00:00+0200',
    '2026-08-10T12:00:00+24:00',
    '2026-08-10T12:00:00+02:60',
    '2026-08-10T12:00:00.Z',
    '+002026-08-10T12:00:00Z',
  ])('gives no text for %j', (text) => {
    for (const timeZone of ZONES)
      expect(formatReleaseDate(text, { locale: 'en-GB', timeZone })).toBeNull();
  });

  // Expected day per zone, in the order of ZONES.
  it.each([
    [
      '2026-08-10T12:00:00Z',
      ['10 Aug 2026', '10 Aug 2026', '10 Aug 2026', '11 Aug 2026', '10 Aug 2026'],
    ],
    [
      '2026-08-10t12:00:00z',
      ['10 Aug 2026', '10 Aug 2026', '10 Aug 2026', '11 Aug 2026', '10 Aug 2026'],
    ],
    [
      '2026-08-10T00:30:00+02:00',
      ['9 Aug 2026', '9 Aug 2026', '10 Aug 2026', '10 Aug 2026', '9 Aug 2026'],
    ],
    [
      '2026-08-10T23:30:00.125-05:00',
      ['11 Aug 2026', '10 Aug 2026', '11 Aug 2026', '11 Aug 2026', '10 Aug 2026'],
    ],
    [
      '2024-02-29T10:00:00Z',
      ['29 Feb 2024', '29 Feb 2024', '29 Feb 2024', '1 Mar 2024', '28 Feb 2024'],
    ],
    [
      '2026-12-31T23:59:60Z',
      ['31 Dec 2026', '31 Dec 2026', '1 Jan 2027', '1 Jan 2027', '31 Dec 2026'],
    ],
    [
      '2027-01-01T05:29:60+05:30',
      ['31 Dec 2026', '31 Dec 2026', '1 Jan 2027', '1 Jan 2027', '31 Dec 2026'],
    ],
    // A plain date is a calendar day: the same day everywhere, never the evening before.
    ['2026-08-10', ['10 Aug 2026', '10 Aug 2026', '10 Aug 2026', '10 Aug 2026', '10 Aug 2026']],
    ['2000-02-29', ['29 Feb 2000', '29 Feb 2000', '29 Feb 2000', '29 Feb 2000', '29 Feb 2000']],
    ['0099-01-01', ['1 Jan 99', '1 Jan 99', '1 Jan 99', '1 Jan 99', '1 Jan 99']],
  ])('%s shows as the day of its moment in each zone', (text, days) => {
    expect(ZONES.map((timeZone) => formatReleaseDate(text, { locale: 'en-GB', timeZone }))).toEqual(
      days,
    );
  });

  it("uses the page's own locale and time zone when none is given", () => {
    const expected = new Intl.DateTimeFormat(undefined, {
      day: 'numeric',
      month: 'short',
      year: 'numeric',
    }).format(new Date(Date.UTC(2026, 7, 10, 12)));
    expect(formatReleaseDate('2026-08-10T12:00:00Z')).toBe(expected);
  });
});
