// The shapes of /api/missions, /api/mission/<id> and /api/whats_next, and the words the page shows for them.
import type { Status as BadgeStatus } from '../../components/badge';

export type MissionStatus = 'completed' | 'active' | 'alt_path' | 'available' | 'locked' | 'special';
export type MissionColour = 'done' | 'alt' | 'green' | 'yellow' | 'red';

export interface MissionRow {
  id: number;
  name: string;
  level: number;
  faction: string;
  status: MissionStatus;
  colour: MissionColour;
  chain: number;
  pickup: string[];
  parents: number[];
  gated: boolean;
  story_start: boolean;
  warp: number | null;
  choice: boolean;
  branch_lost: boolean;
}

export interface MissionList {
  ops: number;
  missions: MissionRow[];
  counts: Record<string, number>;
  thresholds: { green_max: number; yellow_max: number };
}

export interface SystemLabel {
  id: number;
  name: string;
  level: number | null;
  x: number | null;
  y: number | null;
  deep_space: boolean;
}

export interface MissionLink {
  id: number;
  name: string;
  done: boolean;
}

export interface MissionStep {
  text: string;
  kind: string;
  system: SystemLabel | null;
  branch: boolean;
  enemy_strength?: number;
  hostile_level?: number;
  building?: string;
  how: string[];
  /** Resource steps: the resource and the amount asked for, on the step or in its task attributes. */
  resource_id?: number;
  resource_amount?: number;
  attributes?: { resource_id?: number; resource_amount?: number };
}

export interface ChainItem {
  id: number;
  name: string;
  level: number;
  status: 'completed' | 'active' | 'locked' | 'available' | 'special';
  is_this: boolean;
}

export interface ChoiceOption {
  id: number;
  name: string;
  faction: string | null;
  picked?: boolean;
  closes?: { count: number; examples: string[] };
}

export interface Requirement {
  id: number;
  name: string;
  source: string;
  note: string;
  system?: number;
  done: boolean;
}

export interface MissionDetail {
  id: number;
  name: string;
  level: number;
  faction: string;
  start: string;
  pickup: SystemLabel[];
  first_destination: SystemLabel | null;
  steps: MissionStep[];
  parents: MissionLink[];
  unlocks: MissionLink[];
  rewards: { name: string; amount: number | null }[];
  warp: number | null;
  warp_for_completion: number | null;
  warp_note: string | null;
  choice: { options: ChoiceOption[]; made: boolean; faction_choice: boolean; done: boolean } | null;
  completed: boolean;
  alt_path: boolean;
  branch_lost: boolean;
  chain: { items: ChainItem[]; earlier_done: number; next_up: ChainItem | null };
  requires: Requirement[];
  source: string;
}

export const STATUS_WORD: Record<MissionStatus, string> = {
  completed: 'Done',
  active: 'In progress',
  available: 'Available',
  locked: 'Locked',
  alt_path: 'Closed',
  special: 'Special',
};

export const STATUS_ORDER: MissionStatus[] = ['available', 'active', 'locked', 'special', 'completed', 'alt_path'];

export const COLOUR_WORD: Record<MissionColour, string> = {
  green: 'Green',
  yellow: 'Yellow',
  red: 'Red',
  done: 'Done',
  alt: 'Closed',
};

/** The badge a row wears: its colour while it can still be done, otherwise its state. */
export function badgeFor(status: MissionStatus, colour: MissionColour): BadgeStatus {
  if (status === 'completed') return 'done';
  if (status === 'alt_path') return 'alt';
  if (status === 'locked') return 'locked';
  if (status === 'special') return 'special';
  return colour;
}

/** One mission in a What's next list: its row plus why it is listed and how to start it. */
export interface WhatsNextItem extends MissionRow {
  why: string;
  how: string;
  first_step: string | null;
  rewards: string[];
  warp_note: string | null;
  choice_brief: Record<string, unknown> | null;
  cost?: number;
  afford?: boolean;
  priority?: string;
  opens: { id: number; name: string; level: number }[];
  opens_total: number;
}

export interface OpsGoal {
  level: number;
  short: { name: string; have: number | null; need: number | null; why: string; how: string; missions: number }[];
  buildings: { name: string; need?: number; have?: number }[];
}

export interface WhatsNext {
  ops: number;
  goal: OpsGoal | null;
  missed: WhatsNextItem[];
  stretch: WhatsNextItem[];
  out_of_reach: { warp: number; special: number };
  best_warp: number | null;
  band: number;
  current: WhatsNextItem[];
  upcoming: WhatsNextItem[];
  holodeck: WhatsNextItem[];
  holodeck_checked: string;
  holodeck_wallet: string;
  holodeck_affordable: number;
  hidden_storylines: number;
  branches_not_taken: number;
  untracked_active: number;
  untracked_tutorials: number;
}

/** A completion bucket: done, the listed ones in order of preference, and what is never counted. */
export type CompletionBucket = 'done' | 'now' | 'later' | 'needs_earlier' | 'unknown' | 'gone' | 'duplicate';
export type ListedBucket = 'now' | 'later' | 'needs_earlier' | 'unknown' | 'gone';

export interface CompletionRow {
  id: number;
  name: string;
  level: number;
  faction: string;
  colour: MissionColour;
  reason: string;
  /** The mission to do first, when one blocks this one. */
  first?: { id: number; name: string; level: number };
}

/** One storyline within one bucket; `done` and `total` count the whole storyline. */
export interface CompletionGroup {
  chain: number;
  name: string;
  missions: CompletionRow[];
  level: number;
  done: number;
  total: number;
}

export interface Completion {
  ops: number;
  counts: Partial<Record<CompletionBucket, number>>;
  achievable: number;
  pct: number;
  buckets: Record<ListedBucket, CompletionGroup[]>;
}
