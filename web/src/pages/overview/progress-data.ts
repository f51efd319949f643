// The progress chart's arithmetic, kept apart from its drawing: which series it shows, where the lines
// break, and which snapshot lies nearest to a moment.
import type { HistoryPoint } from './types';

export type SeriesKey = 'ops' | 'mm' | 'missions' | 'research' | 'art';

export interface SeriesDef {
  key: SeriesKey;
  label: string;
}

export const SERIES: SeriesDef[] = [
  { key: 'ops', label: 'Ops level' },
  { key: 'mm', label: 'Military might' },
  { key: 'missions', label: 'Missions done' },
  { key: 'research', label: 'Research levels' },
  { key: 'art', label: 'Artifact power' },
];

export interface Period {
  key: string;
  label: string;
  /** Null for the whole history. */
  days: number | null;
}

export const PERIODS: Period[] = [
  { key: '7', label: '7 days', days: 7 },
  { key: '30', label: '30 days', days: 30 },
  { key: 'all', label: 'Everything', days: null },
];

/** Snapshots come about every half hour while the game syncs; a longer silence means nobody played. */
export const GAP_SECONDS = 2 * 3600;

export interface Sample {
  t: number;
  v: number;
}

/** A snapshot's value of a series; null when it has none. */
export function valueOf(p: HistoryPoint, key: SeriesKey): number | null {
  const v = p[key];
  return typeof v === 'number' && Number.isFinite(v) ? v : null;
}

/**
 * The runs of a series that are drawn as one line each: a missing value, or more than `gap` seconds
 * between two snapshots, ends a run.
 */
export function segments(points: HistoryPoint[], key: SeriesKey, gap = GAP_SECONDS): Sample[][] {
  const out: Sample[][] = [];
  let run: Sample[] | null = null;
  let before: number | null = null;
  for (const p of points) {
    const v = valueOf(p, key);
    const broken = before !== null && p.t - before > gap;
    before = p.t;
    if (v === null) {
      run = null;
      continue;
    }
    if (!run || broken) {
      run = [];
      out.push(run);
    }
    run.push({ t: p.t, v });
  }
  return out;
}

/** The smallest and largest value of a series, or null when it has none. */
export function extent(points: HistoryPoint[], key: SeriesKey): [number, number] | null {
  let lo = Infinity;
  let hi = -Infinity;
  for (const p of points) {
    const v = valueOf(p, key);
    if (v === null) continue;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  return lo <= hi ? [lo, hi] : null;
}

/** The first and the last snapshot that have a value of the series. */
export function ends(points: HistoryPoint[], key: SeriesKey): { first: Sample; last: Sample } | null {
  let first: Sample | null = null;
  let last: Sample | null = null;
  for (const p of points) {
    const v = valueOf(p, key);
    if (v === null) continue;
    if (!first) first = { t: p.t, v };
    last = { t: p.t, v };
  }
  return first && last ? { first, last } : null;
}

/** The index of the snapshot nearest to time `t` (points oldest first), or -1 without points. */
export function nearest(points: HistoryPoint[], t: number): number {
  if (!points.length) return -1;
  let lo = 0;
  let hi = points.length - 1;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (points[mid].t < t) lo = mid + 1;
    else hi = mid;
  }
  if (lo > 0 && t - points[lo - 1].t <= points[lo].t - t) return lo - 1;
  return lo;
}
