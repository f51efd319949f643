// Pieces the ships page and a ship's panel share: a cost with its shortfall and the way to get more,
// the level with its progress bar, and the next tier's standing as a short badge.
import { Badge } from '../../components/badge';
import { formatNumber, formatShort } from '../../lib/format';
import type { OwnedShip, ShipCost } from './types';

/** One cost: name, need, what the player has, and the shortfall marked in words and colour. */
export function CostItem({ c, withHow = false }: { c: ShipCost; withHow?: boolean }) {
  const short = c.have < c.need;
  return (
    <li class={`sh-cost${short ? ' is-short' : ''}`} data-cost-name={c.name} data-short={short ? '' : undefined}>
      <span class="sh-cost-name">{c.name}</span>{' '}
      <span class="num" title={formatNumber(c.need)}>
        {formatShort(c.need)}
      </span>{' '}
      <span class="muted num" title={`You have ${formatNumber(c.have)}`}>
        · have {formatShort(c.have)}
      </span>
      {short ? (
        <span class="sh-short num" title={`${formatNumber(c.need - c.have)} more needed`}>
          {' '}
          ✕ short {formatShort(c.need - c.have)}
        </span>
      ) : (
        <span class="sh-ok">
          {' '}
          ✓<span class="visually-hidden"> enough</span>
        </span>
      )}
      {withHow && short && c.how ? <span class="sh-how muted">{c.how}</span> : null}
    </li>
  );
}

/** "19 / 45" with a thin bar of how far into the current level the ship is. */
export function LevelCell({ s }: { s: OwnedShip }) {
  const pct = s.level_pct === null ? null : Math.max(0, Math.min(1, s.level_pct));
  const title =
    (s.max_level !== null ? `Level ${s.level} of ${s.max_level}` : `Level ${s.level}`) +
    (pct !== null ? `, ${Math.round(pct * 100)}% of the way to the next` : '');
  return (
    <span class="sh-level" title={title}>
      <span class="num">
        {s.level}
        {s.max_level !== null ? <span class="muted"> / {s.max_level}</span> : null}
      </span>
      {pct !== null ? (
        <span class="sh-level-bar" aria-hidden="true">
          <span style={{ width: `${Math.round(pct * 100)}%` }} />
        </span>
      ) : null}
    </span>
  );
}

/** The next tier in one badge: ready, how many parts are done, or the top tier. */
export function NextBadge({ s }: { s: OwnedShip }) {
  const n = s.next;
  if (!n) return <Badge status="done">Top tier</Badge>;
  if (n.ready) return <Badge status="green">Ready to tier up</Badge>;
  const short = n.costs.filter((c) => c.have < c.need).length;
  return (
    <Badge status="yellow" title={short ? `${formatNumber(short)} ${short === 1 ? 'cost is' : 'costs are'} short` : undefined}>
      {`${n.parts_done} of ${n.parts_total} parts`}
    </Badge>
  );
}
