// Pieces the officers page, its plans and the detail panel share: the standing badge, shard progress,
// a promotion cost with its shortfall, and a shard mission's status.
import { Badge } from '../../components/badge';
import { formatNumber, formatShort } from '../../lib/format';
import { STATUS_WORD } from '../missions/types';
import { MISSION_BADGE, STANDING_BADGE, STANDING_WORD, standing, waitsOn, type OfficerRow, type PromotionCost, type ShardMission } from './types';

export function StandingBadge({ o }: { o: OfficerRow }) {
  const s = standing(o);
  const waits = s === 'shards' ? waitsOn(o) : [];
  return (
    <Badge status={STANDING_BADGE[s]} title={waits.length ? `Waits on ${waits.join(', ')}` : undefined}>
      {STANDING_WORD[s]}
    </Badge>
  );
}

/** Short form with the exact number in the tooltip. */
export const Amount = ({ n }: { n: number }) => (
  <span class="num" title={formatNumber(n)}>
    {formatShort(n)}
  </span>
);

/** "12 / 30" shards, with a thin bar; full when the next rank's shards are there. */
export function ShardProgress({ have, need }: { have: number; need: number | null }) {
  if (need === null) return <span class="num">{formatNumber(have)}</span>;
  const share = need > 0 ? Math.min(1, have / need) : 1;
  return (
    <span class={`of-shards${share >= 1 ? ' is-full' : ''}`} title={`${formatNumber(have)} of the ${formatNumber(need)} shards the next rank needs`}>
      <span class="num">
        {formatNumber(have)} <span class="muted">/ {formatNumber(need)}</span>
      </span>
      <span class="of-shards-bar" aria-hidden="true">
        <span style={{ width: `${Math.round(share * 100)}%` }} />
      </span>
    </span>
  );
}

/** One cost: name, need then have, and how much is missing when short. */
export function CostItem({ c }: { c: PromotionCost }) {
  const short = c.have < c.need;
  return (
    <span class={`of-cost${short ? ' is-short' : ''}`} data-cost-name={c.name}>
      <span class="of-cost-name">{c.name}</span> <Amount n={c.need} />{' '}
      <span class="muted num" title={`You have ${formatNumber(c.have)}`}>
        · have {formatShort(c.have)}
      </span>
      {short ? (
        <span class="of-short num" title={`${formatNumber(c.need - c.have)} more needed`}>
          {' '}
          ✕ short {formatShort(c.need - c.have)}
        </span>
      ) : (
        <span class="of-ok">
          {' '}
          ✓<span class="visually-hidden"> enough</span>
        </span>
      )}
    </span>
  );
}

/** The costs on one line, for a table cell. */
export function CostsInline({ costs }: { costs: PromotionCost[] }) {
  if (!costs.length) return <span class="muted">no costs</span>;
  return (
    <span class="of-costs-inline">
      {costs.map((c, i) => (
        <span key={c.name}>
          {i ? <span class="muted">, </span> : null}
          <CostItem c={c} />
        </span>
      ))}
    </span>
  );
}

export const MissionBadge = ({ m }: { m: ShardMission }) => <Badge status={MISSION_BADGE[m.status] ?? 'info'}>{STATUS_WORD[m.status] ?? m.status}</Badge>;

/** "2 available · 1 locked": shard missions counted by status, in the view's order. */
export function missionSummary(list: ShardMission[]): string {
  const counts = new Map<string, number>();
  for (const m of list) counts.set(m.status, (counts.get(m.status) ?? 0) + 1);
  return [...counts].map(([s, n]) => `${formatNumber(n)} ${(STATUS_WORD[s as ShardMission['status']] ?? s).toLowerCase()}`).join(' · ');
}

/** The name, and the nickname the abilities use after it. */
export const NameAka = ({ name, aka }: { name: string; aka: string | null }) => (
  <>
    {name}
    {aka ? <span class="of-aka muted"> aka {aka}</span> : null}
  </>
);
