/**
 * Release dates come from the manifest as free text. Only two forms name a real calendar moment and
 * are shown: an RFC 3339 date-time with `Z` or an offset, and a plain date ("2026-08-10"), which is a
 * calendar day and is shown as that day in every time zone. The engine's own date parser is not used:
 * it guesses ("Release 5" becomes a day in 2001) and rolls impossible days over into the next month.
 */

const DATE_TIME =
  /^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.\d+)?(?:([Zz])|([+-])(\d{2}):(\d{2}))$/;
const DATE_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/;

/** A moment to show; a plain date is a calendar day, which no time zone may move. */
interface ReleaseMoment {
  time: number;
  calendarDay: boolean;
}

function daysInMonth(year: number, month: number): number {
  // Day 0 of the next month is the last day of this one; years below 100 are kept as they are.
  const date = new Date(0);
  date.setUTCFullYear(year, month, 0);
  return date.getUTCDate();
}

function utcTime(
  year: number,
  month: number,
  day: number,
  hour = 0,
  minute = 0,
  second = 0,
): number {
  const date = new Date(0);
  date.setUTCFullYear(year, month - 1, day);
  date.setUTCHours(hour, minute, second, 0);
  return date.getTime();
}

const isDay = (year: number, month: number, day: number): boolean =>
  month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);

/** The moment the text names, or null when it is not a real date in one of the two accepted forms. */
export function parseReleaseDate(text: string): ReleaseMoment | null {
  const dateOnly = DATE_ONLY.exec(text);
  if (dateOnly) {
    const [year, month, day] = dateOnly.slice(1, 4).map(Number) as [number, number, number];
    return isDay(year, month, day) ? { time: utcTime(year, month, day), calendarDay: true } : null;
  }
  const match = DATE_TIME.exec(text);
  if (!match) return null;
  type Six = [number, number, number, number, number, number];
  const [year, month, day, hour, minute, second] = match.slice(1, 7).map(Number) as Six;
  const [zulu, sign, offsetHours, offsetMinutes] = match.slice(7);
  if (!isDay(year, month, day) || hour > 23 || minute > 59 || second > 60) return null;
  let offset = 0;
  if (!zulu) {
    const hours = Number(offsetHours);
    const minutes = Number(offsetMinutes);
    if (hours > 23 || minutes > 59) return null;
    offset = (sign === '-' ? -1 : 1) * (hours * 60 + minutes) * 60_000;
  }
  const time = utcTime(year, month, day, hour, minute, Math.min(second, 59)) - offset;
  // A leap second exists only as 23:59:60 in UTC; shown, it is the day of the second before it.
  if (second === 60 && new Date(time).toISOString().slice(11, 19) !== '23:59:59') return null;
  return { time, calendarDay: false };
}

export interface DateDisplay {
  /** A BCP 47 locale; the page's default when absent. */
  locale?: string;
  /** An IANA time zone; the page's default when absent. */
  timeZone?: string;
}

/** The release date as day, short month and year in the page's locale and time zone, or null. */
export function formatReleaseDate(
  text: string | null | undefined,
  display: DateDisplay = {},
): string | null {
  if (text == null || text === '') return null;
  const moment = parseReleaseDate(text);
  if (!moment) return null;
  const timeZone = moment.calendarDay ? 'UTC' : display.timeZone;
  return new Intl.DateTimeFormat(display.locale, {
    day: 'numeric',
    month: 'short',
    year: 'numeric',
    timeZone,
  }).format(new Date(moment.time));
}
