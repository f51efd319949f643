// The shape of /api/officers, and the words the page uses for an officer's standing.
import type { Status } from '../../components/badge';
import type { MissionStatus } from '../missions/types';

/** An ability with its numbers filled in at the officer's rank. */
export interface Ability {
  /** Empty when the game data names none. */
  name: string;
  text: string;
}

/** A mission that rewards this officer's shards. */
export interface ShardMission {
  id: number;
  name: string;
  amount: number;
  status: MissionStatus;
  level: number;
}

export interface PromotionCost {
  name: string;
  need: number;
  have: number;
}

export interface NextRank {
  rank: number;
  shards_needed: number;
  /** The highest level at the current rank; 0 when not owned. */
  level_cap: number;
  at_level_cap: boolean;
  costs: PromotionCost[];
}

export interface OfficerRow {
  id: number;
  name: string;
  aka: string | null;
  art: number | null;
  rarity: string;
  rarity_n: number | null;
  class: string;
  faction: string;
  synergy: number | null;
  rank: number;
  max_rank: number;
  level: number;
  shards: number;
  owned: boolean;
  collecting: boolean;
  captain: Ability | null;
  ability: Ability | null;
  below_decks: Ability | null;
  shard_missions: ShardMission[];
  shard_missions_done: number;
  next: NextRank | null;
  promote_ready: boolean;
  shards_ready: boolean;
}

export interface OfficerCounts {
  owned: number;
  collecting: number;
  total: number;
  /** Every row with promote_ready, owned or not. */
  promote_ready: number;
  /** Not owned, with the shards to recruit. */
  recruit_ready: number;
  /** Owned, with the shards for the next rank. */
  shards_ready: number;
}

export type Seat = 'Captain' | 'Officer' | 'Below decks';

export interface Candidate {
  id: number;
  name: string;
  rank: number;
  level: number;
  rarity: string;
  as_captain: boolean;
  slots: Seat[];
  score: number;
}

export interface CrewMember {
  name: string;
  found: boolean;
  owned: boolean;
  rank: number | null;
  shards: number | null;
  id: number | null;
}

export interface Crew {
  name: string;
  activity: string;
  officers: string[];
  members: CrewMember[];
  complete: boolean;
}

export interface CreditStep {
  officer: number;
  name: string;
  aka: string | null;
  faction: string;
  from_rank: number;
  rank: number;
  credits: number;
  shards: number;
  shards_needed: number;
  next_rank: boolean;
  ready: boolean;
  others: PromotionCost[];
  missions: ShardMission[];
  /** Where the officer's shards come from, as the shipped list says it. */
  sources: unknown[];
}

export interface CreditPlan {
  id: number;
  name: string;
  have: number;
  steps: CreditStep[];
  total: number;
  spend_now: number;
  ready: number;
}

export interface OfficersView {
  officers: OfficerRow[];
  counts: OfficerCounts;
  suggestions: Record<string, Candidate[]>;
  crews: Crew[];
  credits: CreditPlan[];
}

/** Where an officer stands, one word each. */
export type Standing = 'promote' | 'recruit' | 'shards' | 'collecting' | 'owned' | 'maxed' | 'unowned';

export function standing(o: OfficerRow): Standing {
  if (o.owned) {
    if (o.promote_ready) return 'promote';
    if (o.shards_ready) return 'shards';
    return o.next ? 'owned' : 'maxed';
  }
  if (o.shards_ready) return 'recruit';
  return o.collecting ? 'collecting' : 'unowned';
}

export const STANDING_WORD: Record<Standing, string> = {
  promote: 'Ready to promote',
  recruit: 'Ready to recruit',
  shards: 'Has the shards',
  collecting: 'Collecting',
  owned: 'Owned',
  maxed: 'Top rank',
  unowned: 'Not recruited',
};

export const STANDING_BADGE: Record<Standing, Status> = {
  promote: 'green',
  recruit: 'green',
  shards: 'yellow',
  collecting: 'info',
  owned: 'info',
  maxed: 'done',
  unowned: 'locked',
};

/** The badge of a shard mission's status. */
export const MISSION_BADGE: Record<MissionStatus, Status> = {
  active: 'info',
  available: 'green',
  special: 'special',
  locked: 'locked',
  alt_path: 'alt',
  completed: 'done',
};

/** What still stands between an owned officer with its shards and the promotion, in words. */
export function waitsOn(o: OfficerRow): string[] {
  const n = o.next;
  if (!n) return [];
  const out: string[] = [];
  if (o.shards < n.shards_needed) out.push(`${n.shards_needed - o.shards} more shards`);
  if (!n.at_level_cap) out.push(`level ${n.level_cap}`);
  for (const c of n.costs) if (c.have < c.need) out.push(c.name);
  return out;
}

/** A shipped shard source as words: plain text, or the text-like field of an object. */
export function sourceText(s: unknown): string | null {
  if (typeof s === 'string') return s.trim() || null;
  if (s && typeof s === 'object') {
    const o = s as Record<string, unknown>;
    for (const k of ['text', 'name', 'where', 'source', 'how']) if (typeof o[k] === 'string' && (o[k] as string).trim()) return (o[k] as string).trim();
  }
  return null;
}
