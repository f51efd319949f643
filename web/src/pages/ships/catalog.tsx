// The ships the account doesn't have, grouped by what stands between the player and each: only the
// blueprints, resources as well, or a building first. Each shows its requirements as chips, the
// blueprints with their store price, and the build cost with the short costs marked.
import { useMemo, useState } from 'preact/hooks';
import { Badge } from '../../components/badge';
import { FilterBox } from '../../components/filter-box';
import { formatNumber, formatShort } from '../../lib/format';
import { useRevealed } from '../../lib/hooks';
import { RequirementChip } from '../station/parts';
import { shipKind } from './detail';
import { CostItem } from './parts';
import { CATALOG_BADGE, CATALOG_ORDER, CATALOG_TITLE, type CatalogShip } from './types';

const plural = (n: number, one: string, many: string) => `${formatNumber(n)} ${n === 1 ? one : many}`;

/** How many catalog ships the first paint shows. */
const FIRST_SHIPS = 12;

function rowWords(s: CatalogShip): string {
  const parts = [s.name, s.type, s.faction, CATALOG_TITLE[s.state]];
  for (const r of s.requirements) parts.push(r.name);
  for (const c of s.build_cost) parts.push(c.name);
  return parts.join('\u0001').toLowerCase();
}

function Blueprints({ s }: { s: CatalogShip }) {
  if (!s.blueprints_needed && !s.store) return null;
  const st = s.store;
  const total = st ? st.per_blueprint * s.blueprints_needed : 0;
  return (
    <p class="sh-blueprints" data-blueprints>
      {s.blueprints_needed ? <span class="num">{plural(s.blueprints_needed, 'blueprint', 'blueprints')}</span> : null}
      {st ? (
        <span class="sh-store">
          {s.blueprints_needed ? ' · ' : ''}in the store{' '}
          <span class="num" title={formatNumber(st.per_blueprint)}>
            {formatShort(st.per_blueprint)}
          </span>{' '}
          {st.currency} each
          {s.blueprints_needed ? (
            <>
              {' '}
              (<span class="num" title={formatNumber(total)}>{formatShort(total)}</span> for all)
            </>
          ) : null}
          <span class="muted num" title={`You have ${formatNumber(st.have)}`}>
            {' '}
            · have {formatShort(st.have)}
          </span>
          {s.blueprints_needed ? (
            st.have < total ? (
              <span class="sh-short num" title={`${formatNumber(total - st.have)} more ${st.currency} to buy them all`}>
                {' '}
                ✕ short {formatShort(total - st.have)}
              </span>
            ) : (
              <span class="sh-ok">
                {' '}
                ✓<span class="visually-hidden"> enough</span>
              </span>
            )
          ) : null}
        </span>
      ) : null}
    </p>
  );
}

function CatalogItem({ s }: { s: CatalogShip }) {
  const badge = CATALOG_BADGE[s.state];
  return (
    <li class={`sh-row sh-${s.state}`} data-hull={s.hull_id}>
      <div class="sh-head">
        <span class="sh-name">{s.name}</span>
        <Badge status={badge.status}>{badge.word}</Badge>
        <span class="muted sh-kind">{shipKind(s)}</span>
        {s.max_tier !== null ? <span class="muted num sh-max-tier">up to tier {s.max_tier}</span> : null}
      </div>
      {s.requirements.length ? (
        <ul class="st-chips" aria-label={`What ${s.name} needs`}>
          {s.requirements.map((r, i) => (
            <RequirementChip key={i} r={r} />
          ))}
        </ul>
      ) : null}
      <Blueprints s={s} />
      {s.build_cost.length ? (
        <ul class="sh-costs" aria-label={`Build cost of ${s.name}`}>
          {s.build_cost.map((c) => (
            <CostItem key={c.name} c={c} />
          ))}
        </ul>
      ) : null}
    </li>
  );
}

export function Catalog({ ships }: { ships: CatalogShip[] }) {
  const [query, setQuery] = useState('');
  const shown = useMemo(() => {
    const words = query.toLowerCase().split(/\s+/).filter(Boolean);
    if (!words.length) return ships;
    return ships.filter((s) => {
      const hay = rowWords(s);
      return words.every((w) => hay.includes(w));
    });
  }, [ships, query]);
  // The first ships paint at once; the rest follow a frame later.
  let room = useRevealed(shown.length, FIRST_SHIPS);
  return (
    <section class="sh-catalog" aria-labelledby="sh-catalog-title">
      <h3 id="sh-catalog-title" class="sh-part-title">
        Not in your fleet <span class="num muted">({formatNumber(ships.length)})</span>
      </h3>
      <div class="st-toolbar">
        <FilterBox value={query} onChange={setQuery} label="Filter ships you don't have" placeholder="Filter by ship, faction, resource" hint={false} />
        {query ? (
          <span class="table-count num" aria-live="polite">
            {shown.length} of {ships.length}
          </span>
        ) : null}
      </div>
      {shown.length === 0 ? (
        <p class="table-empty">{ships.length ? `Nothing matches “${query}”.` : 'Every ship of the game data is in your fleet.'}</p>
      ) : null}
      {CATALOG_ORDER.map((state) => {
        const inGroup = shown.filter((s) => s.state === state);
        const rows = inGroup.slice(0, room);
        room -= rows.length;
        if (!rows.length) return null;
        return (
          <section class="sh-group" data-group={state} key={state} aria-labelledby={`sh-group-${state}`}>
            <h4 class="st-group-title" id={`sh-group-${state}`}>
              {CATALOG_TITLE[state]} <span class="num muted">({inGroup.length})</span>
            </h4>
            <ul class="st-rows">
              {rows.map((s) => (
                <CatalogItem key={s.hull_id} s={s} />
              ))}
            </ul>
          </section>
        );
      })}
    </section>
  );
}
