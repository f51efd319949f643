// The shapes of /api/research and /api/research/<id>, and the words the page uses for them.
import type { Status } from '../../components/badge';

export type ResearchState = 'in_progress' | 'ready' | 'needs_resources' | 'needs_requirements' | 'ops_locked' | 'unknown' | 'maxed';

export interface Requirement {
  kind: 'building' | 'research' | 'officer' | 'ship' | 'other';
  id?: number;
  name: string;
  need: number;
  have: number | null;
  /** Null when Quenlow can't tell (a requirement kind it doesn't know); never blocks. */
  met: boolean | null;
}

export interface Cost {
  id: number;
  name: string;
  need: number;
  have: number;
}

export interface NextLevel {
  level: number;
  requirements: Requirement[];
  costs: Cost[];
  seconds: number;
  power: number;
  power_per_hour: number | null;
}

export interface ResearchNode {
  id: number;
  name: string;
  tree: string;
  tree_type: string;
  row: number | null;
  col: number | null;
  level: number;
  max: number;
  desc: string;
  value_now: string | null;
  value_next: string | null;
  priority: number;
  state: ResearchState;
  /** Seconds left when the view was built; only while a research runs on it. */
  remaining?: number;
  next?: NextLevel;
}

export interface TreeSummary {
  tree: string;
  type: string;
  nodes: number;
  levels: number;
  max_levels: number;
  ready: number;
  started: number;
}

export interface ResearchView {
  ops: number;
  nodes: ResearchNode[];
  counts: Partial<Record<ResearchState, number>>;
  recommended: number[];
  trees: TreeSummary[];
}

export interface ProjectLevel {
  level: number;
  requirements: Requirement[];
  costs: Cost[];
  seconds: number;
  power: number;
  value: string | null;
  done: boolean;
}

export interface ProjectUnlock {
  id: number;
  name: string;
  tree?: string;
  /** The level of that project that needs this one. */
  at: number;
  /** The level of this project it needs. */
  needs: number;
}

export interface ResearchProject {
  id: number;
  name: string;
  tree: string;
  tree_type: string;
  level: number;
  max: number;
  desc: string;
  state: ResearchState;
  value_now: string | null;
  value_next: string | null;
  levels: ProjectLevel[];
  unlocks: ProjectUnlock[];
}

export const STATE_ORDER: ResearchState[] = ['in_progress', 'ready', 'needs_resources', 'needs_requirements', 'ops_locked', 'unknown', 'maxed'];

export const STATE_WORD: Record<ResearchState, string> = {
  in_progress: 'Researching',
  ready: 'Ready',
  needs_resources: 'Needs resources',
  needs_requirements: 'Needs requirements',
  ops_locked: 'Ops locked',
  unknown: 'No level data',
  maxed: 'Maxed',
};

export const STATE_BADGE: Record<ResearchState, Status> = {
  in_progress: 'special',
  ready: 'green',
  needs_resources: 'yellow',
  needs_requirements: 'red',
  ops_locked: 'locked',
  unknown: 'info',
  maxed: 'done',
};

/** The game's descriptions carry markup tags; the page shows the words. */
export const plain = (text: string) => text.replace(/<[^>]*>/g, '').replace(/\s+/g, ' ').trim();

/** A description with its value placeholder ({0}, {0:P0}, +{0:0%}) filled with the value given. */
export const describe = (text: string, value: string | null) => plain(text).replace(/\+?\{0[^}]*\}/g, value ?? 'more');

/** The costs the account is short of. */
export const shortCosts = (costs: Cost[] | undefined) => (costs ?? []).filter((c) => c.have < c.need);
