// The shape of /api/artifacts (the view) and /api/artifacts?id=<id> (one artifact with its levels),
// and the words the page uses for an artifact's state.
import type { Status } from '../../components/badge';

export type ArtifactState = 'ready' | 'needs_shards' | 'needs_requirements' | 'maxed' | 'ops_locked';

/** A requirement as the view checks it; `met` null when the synced data can't tell. */
export interface Requirement {
  kind: 'building' | 'research' | 'officers' | 'other' | 'artifacts' | 'ship';
  id?: number | string | null;
  name: string;
  need: number | null;
  have: number | null;
  met: boolean | null;
}

/** A cost of one level, as the level table lists it. */
export interface LevelCost {
  id: number;
  name: string;
  need: number;
}

/** A cost with the account's amount beside it. */
export interface Cost extends LevelCost {
  have: number;
}

export interface Shard {
  /** null when the artifact's first level costs nothing. */
  id: number | null;
  /** Empty when there is no shard. */
  name: string;
  art: number | null;
  have: number;
  /** Where the shards come from, in the game's words; may be empty. */
  how: string;
}

export interface LevelRow {
  level: number;
  value: string | null;
  power: number;
  costs: LevelCost[];
  reqs: Requirement[];
}

export interface NextUpgrade {
  level: number;
  costs: Cost[];
  reqs: Requirement[];
  power: number;
  action: 'Restore' | 'Upgrade';
  /** The smallest share of a cost already there; 1 or more when every cost is covered. */
  progress: number;
  short: Cost[];
}

export interface Artifact {
  id: number;
  name: string;
  desc: string;
  art: number | null;
  rarity: string;
  kind: string;
  categories: string[];
  ships: string[];
  ops: number;
  level: number;
  max: number;
  released: boolean;
  value_now: string | null;
  value_next: string | null;
  value_max: string | null;
  power: number;
  power_max: number;
  shard: Shard;
  to_max: Cost[];
  state: ArtifactState;
  /** Absent when maxed. */
  next?: NextUpgrade;
}

/** One artifact in full, with every level. */
export interface ArtifactDetail extends Artifact {
  levels: LevelRow[];
}

export interface Tally {
  owned: number;
  total: number;
}

export interface Summary {
  total: number;
  owned: number;
  maxed: number;
  ready: number;
  unreleased: number;
  levels: number;
  max_levels: number;
  power: number;
  by_rarity: Record<string, Tally>;
  by_kind: Record<string, Tally>;
}

export interface GalleryBuff {
  name: string;
  about: string;
  now: string;
  next: string | null;
  max: string | null;
}

export interface GalleryNext {
  level: number;
  costs: Cost[];
  reqs: Requirement[];
  seconds: number;
  affordable: boolean;
}

export interface Gallery {
  level: number;
  max: number;
  buffs: GalleryBuff[];
  next: GalleryNext | null;
}

export interface Currency {
  id: number;
  name: string;
  what: string;
  have: number;
  art: number | null;
}

export interface MasteryTier {
  tier: number;
  reqs: Requirement[];
  met: boolean;
  shards: number;
  done: boolean;
}

export interface MasteryArtifact {
  id: number;
  name: string;
  level: number;
  max: number;
  art: number | null;
  shard: Shard;
  tiers: MasteryTier[];
}

export interface Mastery {
  artifacts: MasteryArtifact[];
  counts: Record<string, number>;
  gallery: number;
}

export interface Candidate {
  id: number;
  name: string;
  rarity: string;
  kind: string;
  combat: boolean;
  action: 'Restore' | 'Upgrade';
  level: number;
  power: number;
  shards: number;
  short: number;
  ready: boolean;
  per_shard: number | null;
  per_short: number | null;
  others: string[];
}

/** A token you spend on shards of an artifact you pick. */
export interface ChoiceToken {
  id: number;
  name: string;
  have: number;
  how: string;
  targets: Candidate[];
  combat_targets: Candidate[];
  random?: undefined;
}

/** A chest currency with random shards. */
export interface RandomToken {
  id: number;
  name: string;
  have: number;
  random: true;
  how: string;
  how_combat: string;
}

export type Token = ChoiceToken | RandomToken;

export interface ArtifactsView {
  ops: number;
  artifacts: Artifact[];
  summary: Summary;
  gallery: Gallery;
  currencies: Currency[];
  mastery: Mastery;
  best_power: Candidate[];
  token_plan: Token[];
}

export const STATE_WORD: Record<ArtifactState, string> = {
  ready: 'Ready',
  needs_shards: 'Needs shards',
  needs_requirements: 'Needs requirements',
  maxed: 'Maxed',
  ops_locked: 'Ops locked',
};

export const STATE_BADGE: Record<ArtifactState, Status> = {
  ready: 'green',
  needs_shards: 'yellow',
  needs_requirements: 'red',
  maxed: 'done',
  ops_locked: 'locked',
};

/** The states in the order the view sorts them. */
export const STATE_ORDER: ArtifactState[] = ['ready', 'needs_shards', 'needs_requirements', 'maxed', 'ops_locked'];

/** How many of the artifact's own shards the next level takes, or null when it takes none. */
export function shardNeed(a: Pick<Artifact, 'shard' | 'next'>): number | null {
  if (!a.next || a.shard.id === null) return null;
  return a.next.costs.find((c) => c.id === a.shard.id)?.need ?? null;
}

const PLACEHOLDER = /\+?\{0[^}]*\}/g;

/** A buff's description where the value has its own columns: "by {0}" goes, any other placeholder gets `value`. */
export const aboutText = (text: string, value: string) =>
  text.replace(/\s+by\s+\+?\{0[^}]*\}/g, '').replace(PLACEHOLDER, value).replace(/\s+/g, ' ').trim();

/** Distinct values in the order first met. */
export const distinct = (values: string[]) => [...new Set(values)];
