// The shape of /api/ships, and the words the page uses for a ship the account doesn't have.
import type { Status } from '../../components/badge';
import { formatNumber } from '../../lib/format';
import type { Requirement } from '../station/types';

export type HullType = 'Interceptor' | 'Survey' | 'Explorer' | 'Battleship' | '?';

/** A research that adds flat warp range to this ship. */
export interface WarpResearch {
  rid: number;
  name: string;
  level: number;
  max: number;
  /** The bonus at the player's level. */
  now: number;
  /** The bonus one level up, or null at the last level. */
  next: number | null;
  gain: number;
  /** Each use takes a Warp Particle. */
  consumes: boolean;
  scope: 'all' | 'faction' | 'ship';
}

export interface ShipWarp {
  /** The fitted engine's range. */
  base: number;
  bonus: number;
  total: number;
  research: WarpResearch[];
  /** The first higher tier with a better engine. */
  next_tier: { tier: number; warp: number; gain: number } | null;
}

export interface ShipCost {
  name: string;
  need: number;
  have: number;
  /** On a short cost: a way to get more, or null when there is none to suggest. */
  how?: string | null;
}

export interface NextTier {
  tier: number;
  parts_done: number;
  parts_total: number;
  /** Short costs first. */
  costs: ShipCost[];
  ready: boolean;
}

export interface OwnedShip {
  /** The ship's own id (a number, sent as text). */
  psid: string;
  hull_id: number;
  name: string;
  art: number | null;
  grade: number | null;
  rarity: number | null;
  type: HullType;
  faction: string;
  tier: number;
  max_tier: number;
  level: number;
  max_level: number | null;
  /** How far into its level, 0 to 1. */
  level_pct: number | null;
  refits?: { have: number; total: number };
  battle: unknown;
  warp: ShipWarp | null;
  /** Null at the top tier. */
  next: NextTier | null;
}

export type CatalogState = 'blueprints_only' | 'needs_resources' | 'needs_buildings';

export interface CatalogShip {
  art: number | null;
  hull_id: number;
  name: string;
  grade: number | null;
  rarity: number | null;
  type: HullType;
  faction: string;
  max_tier: number | null;
  state: CatalogState;
  requirements: Requirement[];
  blueprints_needed: number;
  /** The store's price of one blueprint, when the game data gives one. */
  store: { currency: string; per_blueprint: number; have: number } | null;
  build_cost: ShipCost[];
}

export interface ShipsView {
  owned: OwnedShip[];
  unowned: CatalogShip[];
  counts: Partial<Record<CatalogState, number>>;
  tier_ready: number;
  maxed: number;
  best_warp: { warp: number; ship: string } | null;
  /** Suggested missions that need more warp than the longest range. */
  out_of_range: number;
}

export const CATALOG_ORDER: CatalogState[] = ['blueprints_only', 'needs_resources', 'needs_buildings'];

export const CATALOG_TITLE: Record<CatalogState, string> = {
  blueprints_only: 'Only blueprints missing',
  needs_resources: 'Resources short',
  needs_buildings: 'Buildings needed',
};

export const CATALOG_BADGE: Record<CatalogState, { word: string; status: Status }> = {
  blueprints_only: { word: 'Blueprints', status: 'yellow' },
  needs_resources: { word: 'Short', status: 'yellow' },
  needs_buildings: { word: 'Blocked', status: 'red' },
};

/** Which ships a warp research counts for, in words. */
export function scopeWords(scope: WarpResearch['scope'], faction: string): string {
  if (scope === 'all') return 'all ships';
  if (scope === 'ship') return 'this hull only';
  return `${faction} ships`;
}

/** The ways to raise a ship's range, best first: a better engine, then research that still adds some. */
export function raiseOptions(w: ShipWarp): string[] {
  const out: string[] = [];
  if (w.next_tier) out.push(`Tier it up to ${w.next_tier.tier} (+${formatNumber(w.next_tier.gain)})`);
  for (const r of w.research) if (r.gain > 0) out.push(`Research ${r.name} (+${formatNumber(r.gain)}${r.consumes ? ', uses a Warp Particle' : ''})`);
  return out;
}
