// Display formatting shared by every page: amounts, short amounts, durations,
// dates and relative times. Numbers use a comma between groups of three digits.

const groupInt = (n: number): string => {
  const negative = n < 0;
  const digits = Math.abs(Math.trunc(n)).toString();
  // Values past 1e21 print in exponent form; leave those alone.
  if (!/^\d+$/.test(digits)) return String(n);
  const grouped = digits.replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return negative ? `-${grouped}` : grouped;
};

/** Whole numbers with thousands separators; other numbers to six significant digits. */
export function formatNumber(value: number | null | undefined): string {
  if (value === null || value === undefined || Number.isNaN(value)) return '—';
  if (!Number.isFinite(value)) return value > 0 ? '∞' : '-∞';
  if (Number.isInteger(value)) return groupInt(value);
  const rounded = Number(value.toPrecision(6));
  if (Number.isInteger(rounded)) return groupInt(rounded);
  const [whole, frac] = rounded.toString().split('.');
  if (frac === undefined || whole.includes('e')) return rounded.toString();
  const wholeNum = Number(whole);
  const sign = rounded < 0 && wholeNum === 0 ? '-' : '';
  return `${sign}${groupInt(wholeNum)}.${frac}`;
}

const SHORT_UNITS = ['', 'K', 'M', 'B', 'T'];

/**
 * Short amounts for tight spaces: three significant digits without trailing zeros and a unit
 * letter (1.25M, 805B, 1K); below one thousand the whole number. Keep the exact number in a tooltip.
 */
export function formatShort(value: number | null | undefined): string {
  if (value === null || value === undefined || !Number.isFinite(value)) return formatNumber(value ?? null);
  const sign = value < 0 ? '-' : '';
  let abs = Math.abs(value);
  if (abs < 1000) return Math.trunc(abs) === 0 ? '0' : sign + groupInt(Math.trunc(abs));
  let unit = 0;
  while (abs >= 1000 && unit < SHORT_UNITS.length - 1) {
    abs /= 1000;
    unit++;
  }
  let rounded = Number(abs.toPrecision(3));
  // 999.5K rounds to 1000K: that is 1M.
  if (rounded >= 1000 && unit < SHORT_UNITS.length - 1) {
    unit++;
    rounded = Number((rounded / 1000).toPrecision(3));
  }
  // Past 999T there is no larger letter: whole trillions with separators.
  const text = rounded >= 1000 ? groupInt(Math.round(abs)) : String(rounded);
  return `${sign}${text}${SHORT_UNITS[unit]}`;
}

/** Beyond this many days the hours are noise: "5,514 days". */
const DAYS_ONLY = 30;

/** A duration in seconds as its two largest units: "2d 4h", "3h 05m", "4m 09s", "45s"; long ones in days. */
export function formatDuration(seconds: number | null | undefined): string {
  if (seconds === null || seconds === undefined || !Number.isFinite(seconds)) return '—';
  const negative = seconds < 0;
  let s = Math.floor(Math.abs(seconds));
  const d = Math.floor(s / 86400);
  s -= d * 86400;
  const h = Math.floor(s / 3600);
  s -= h * 3600;
  const m = Math.floor(s / 60);
  s -= m * 60;
  const pad = (n: number) => n.toString().padStart(2, '0');
  let text: string;
  if (d >= DAYS_ONLY) text = `${formatNumber(d)} days`;
  else if (d > 0) text = `${d}d ${h}h`;
  else if (h > 0) text = `${h}h ${pad(m)}m`;
  else if (m > 0) text = `${m}m ${pad(s)}s`;
  else text = `${s}s`;
  return negative ? `-${text}` : text;
}

/** Accepts Unix seconds, milliseconds-since-epoch Date objects or ISO 8601 text. */
export function toDate(value: number | string | Date | null | undefined): Date | null {
  if (value === null || value === undefined || value === '') return null;
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? null : value;
  if (typeof value === 'number') return Number.isFinite(value) ? new Date(value * 1000) : null;
  const parsed = new Date(value);
  return Number.isNaN(parsed.getTime()) ? null : parsed;
}

/** "just now", "5 min ago", "3 h ago", "yesterday", "4 days ago"; future times read "in 5 min". */
export function formatRelative(value: number | string | Date | null | undefined, now: number = Date.now()): string {
  const date = toDate(value);
  if (!date) return 'never';
  const diff = Math.round((now - date.getTime()) / 1000);
  const future = diff < 0;
  const s = Math.abs(diff);
  let text: string;
  if (s < 45) return future ? 'in a moment' : 'just now';
  if (s < 3600) text = `${Math.max(1, Math.round(s / 60))} min`;
  else if (s < 86400) text = `${Math.round(s / 3600)} h`;
  else {
    const days = Math.round(s / 86400);
    if (days === 1) return future ? 'tomorrow' : 'yesterday';
    text = `${days} days`;
  }
  return future ? `in ${text}` : `${text} ago`;
}

const two = (n: number) => n.toString().padStart(2, '0');

/** Local date as YYYY-MM-DD. */
export function formatDate(value: number | string | Date | null | undefined): string {
  const d = toDate(value);
  return d ? `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}` : '—';
}

/** Local time of day as HH:MM. */
export function formatTime(value: number | string | Date | null | undefined): string {
  const d = toDate(value);
  return d ? `${two(d.getHours())}:${two(d.getMinutes())}` : '—';
}

/** Local date and time as YYYY-MM-DD HH:MM. */
export function formatDateTime(value: number | string | Date | null | undefined): string {
  const d = toDate(value);
  return d ? `${formatDate(d)} ${two(d.getHours())}:${two(d.getMinutes())}` : '—';
}

/** Days of research to one decimal; a time that rounds to nothing still reads as some. */
export function formatDays(days: number | null | undefined): string {
  if (days === null || days === undefined || !Number.isFinite(days)) return '—';
  const rounded = Math.round(days * 10) / 10;
  if (rounded <= 0) return 'under 0.1 days';
  return `${formatNumber(rounded)} ${rounded === 1 ? 'day' : 'days'}`;
}
