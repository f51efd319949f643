// The overview as the API sends it.
import type { Cost, Requirement } from '../station/types';

export interface HelpedCost extends Cost {
  /** The guide's resource help, present on a short cost when it could be made. */
  help?: unknown;
}

export interface NextOps {
  level: number;
  requirements: Requirement[];
  costs: HelpedCost[];
  build_seconds: number | null;
}

export interface Job {
  what: string;
  /** Unix seconds. */
  ends_at: number;
  /** Seconds left when the answer was made. */
  remaining: number;
}

export interface KeyResource {
  name: string;
  amount: number | null;
  art: number | string | null;
}

export interface Overview {
  ops: number;
  xp: number | null;
  military_might: number | null;
  synced_at: string | null;
  counts: {
    officers: number;
    ships: number;
    buildings: number;
    research: number;
    missions_done: number;
    missions_active: number;
  };
  mission_counts: Partial<Record<string, number>>;
  artifacts: { owned: number; total: number; ready: number; gallery: number | null } | null;
  next_ops: NextOps | null;
  resources: KeyResource[];
  jobs: Job[];
  catalog_version: string;
}

/** One snapshot of the progress history, as the chart reads it. */
export interface HistoryPoint {
  /** Unix seconds. */
  t: number;
  ops: number;
  mm: number | null;
  missions: number;
  research: number;
  officers: number;
  ships: number;
  art: number | null;
  art_levels: number | null;
}

export interface HistorySeries {
  /** Oldest first. */
  points: HistoryPoint[];
  /** The first point's time, or null without points. */
  since: number | null;
}
