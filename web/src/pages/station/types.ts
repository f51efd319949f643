// The station view and the Ops path as the API sends them.

export type BuildingState =
  | 'upgrading'
  | 'ready'
  | 'needs_resources'
  | 'needs_buildings'
  | 'ops_capped'
  | 'ops_locked'
  | 'maxed';

export interface Requirement {
  kind: 'building' | 'research' | 'officers' | 'other';
  id?: number | string | null;
  name: string;
  need: number | null;
  have: number | null;
  /** null for a requirement the app can't check: it never blocks. */
  met: boolean | null;
}

export interface Cost {
  id: number;
  name: string;
  need: number;
  have: number;
  /** Only on a short cost of an upgrade nothing else blocks: where to get it, or null. */
  how?: string | null;
}

export interface NextLevel {
  level: number;
  requirements: Requirement[];
  costs: Cost[];
  seconds: number | null;
  needs_ops: number | null;
}

export interface BuildingRow {
  id: number;
  name: string;
  section: string;
  level: number;
  max: number;
  unlock_ops: number | null;
  about: string;
  ops_path: boolean;
  buffs: unknown[];
  upgrading_left?: number;
  state: BuildingState;
  next: NextLevel | null;
}

export interface StationView {
  ops: number;
  buildings: BuildingRow[];
  counts: Partial<Record<BuildingState, number>>;
}

export interface PathCost {
  id: number;
  name: string;
  need: number;
  have: number;
}

export interface PathStep {
  id: number;
  name: string;
  level: number;
  seconds: number;
  costs: PathCost[];
  is_ops: boolean;
}

export interface OpsPath {
  ops: number;
  target: number;
  steps: PathStep[];
  total_costs: PathCost[];
  total_seconds: number;
  other_requirements: Requirement[];
  stopped: { id: number; name: string; level: number; why: 'loop' | 'no_level' }[];
  note: string | null;
}

export const STATE_ORDER: BuildingState[] = [
  'upgrading',
  'ready',
  'needs_resources',
  'needs_buildings',
  'ops_capped',
  'ops_locked',
  'maxed',
];

/** Group headings. */
export const STATE_TITLE: Record<BuildingState, string> = {
  upgrading: 'Upgrading now',
  ready: 'Ready to upgrade',
  needs_resources: 'Short of resources',
  needs_buildings: 'Waiting on other upgrades',
  ops_capped: 'Capped by Operations',
  ops_locked: 'Not built yet: needs a higher Operations',
  maxed: 'At the highest level',
};

/** The word on a row's badge, and its colour. */
export const STATE_BADGE: Record<BuildingState, { word: string; status: 'green' | 'yellow' | 'red' | 'locked' | 'done' | 'info' }> = {
  upgrading: { word: 'Upgrading', status: 'info' },
  ready: { word: 'Ready', status: 'green' },
  needs_resources: { word: 'Short', status: 'yellow' },
  needs_buildings: { word: 'Blocked', status: 'red' },
  ops_capped: { word: 'Ops capped', status: 'locked' },
  ops_locked: { word: 'Ops locked', status: 'locked' },
  maxed: { word: 'Maxed', status: 'done' },
};
