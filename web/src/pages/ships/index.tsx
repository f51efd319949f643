// The Ships page. It opens on the answer (how many ships can tier up now, the longest warp range and
// the suggested missions beyond it), then the fleet in a table whose rows open a ship's panel, then
// the ships of the game data the account doesn't have yet, grouped by what each still needs.
import { Fragment, type ComponentChildren } from 'preact';
import { DatabaseIcon } from '../../components/icons';
import { EmptyState, ErrorState, Skeleton } from '../../components/states';
import { Table, type Column } from '../../components/table';
import { formatNumber } from '../../lib/format';
import { useApi } from '../../lib/hooks';
import { useOpenDetail } from '../../lib/route';
import { Catalog } from './catalog';
import { ShipPanel } from './detail';
import { LevelCell, NextBadge } from './parts';
import { CATALOG_ORDER, type CatalogState, type OwnedShip, type ShipsView } from './types';

const plural = (n: number, one: string, many: string) => `${formatNumber(n)} ${n === 1 ? one : many}`;

/** The longest-range ship's name as the fleet writes it ("Warden II", where the view's casing may read "Warden Ii"). */
function bestName(d: ShipsView): string {
  const named = d.best_warp!.ship;
  return d.owned.find((s) => s.name.toLowerCase() === named.toLowerCase())?.name ?? named;
}

/** The answer's parts, leaving out what is zero or unknown; each part is text or a link. */
function answerParts(d: ShipsView): ComponentChildren[] {
  const parts: ComponentChildren[] = [];
  if (d.tier_ready) parts.push(`${plural(d.tier_ready, 'ship', 'ships')} can tier up now`);
  if (d.best_warp) parts.push(`longest range ${formatNumber(d.best_warp.warp)} (${bestName(d)})`);
  if (d.out_of_range)
    parts.push(
      <a href="#/missions" class="sh-answer-link" data-out-of-range title="See them in What's next">
        {plural(d.out_of_range, 'mission', 'missions')} out of range
      </a>,
    );
  return parts;
}

function Answer({ d }: { d: ShipsView }) {
  if (!d.owned.length) return <>No ships synced yet</>;
  const parts = answerParts(d);
  if (!parts.length) return <>{d.maxed === d.owned.length ? 'Every ship is at its top tier' : 'No ship can tier up yet'}</>;
  return (
    <>
      {parts.map((p, i) => (
        <Fragment key={i}>
          {i ? ' · ' : ''}
          {p}
        </Fragment>
      ))}
    </>
  );
}

const STATE_FACT: Record<CatalogState, (n: number) => string> = {
  blueprints_only: (n) => `${formatNumber(n)} only ${n === 1 ? 'needs' : 'need'} blueprints`,
  needs_resources: (n) => `${formatNumber(n)} short of resources`,
  needs_buildings: (n) => `${formatNumber(n)} ${n === 1 ? 'waits' : 'wait'} on buildings`,
};

function facts(d: ShipsView): string {
  const out: string[] = [];
  if (d.owned.length) {
    out.push(`${plural(d.owned.length, 'ship', 'ships')} in your fleet`);
    if (d.maxed) out.push(`${formatNumber(d.maxed)} at the top tier`);
  } else {
    out.push('Sync the game to see your fleet, its tiers and warp ranges');
  }
  const states = CATALOG_ORDER.filter((s) => d.counts[s]).map((s) => STATE_FACT[s](d.counts[s]!));
  if (d.unowned.length) out.push(`${plural(d.unowned.length, 'ship', 'ships')} to build${states.length ? `: ${states.join(', ')}` : ''}`);
  return out.join(' · ');
}

// What a player acts on first (tier, level, range, the next tier), then what the ship is.
const COLUMNS: Column<OwnedShip>[] = [
  {
    key: 'name',
    label: 'Ship',
    // The filter box reads the name, type and faction.
    value: (s) => `${s.name}\u0001${s.type}\u0001${s.faction}`,
    render: (s) => <span class="sh-name">{s.name}</span>,
  },
  {
    key: 'tier',
    label: 'Tier',
    align: 'right',
    value: (s) => s.tier,
    filterable: false,
    render: (s) => (
      <span title={`Tier ${s.tier} of ${s.max_tier}`}>
        {s.tier} <span class="muted">/ {s.max_tier}</span>
      </span>
    ),
  },
  { key: 'level', label: 'Level', align: 'right', value: (s) => s.level, filterable: false, render: (s) => <LevelCell s={s} /> },
  {
    key: 'warp',
    label: 'Warp',
    align: 'right',
    value: (s) => s.warp?.total ?? null,
    filterable: false,
    render: (s) => (s.warp ? formatNumber(s.warp.total) : <span class="muted">—</span>),
  },
  {
    key: 'next',
    label: 'Next tier',
    // How close the next tier is: the share of parts done, ready above all; the top tier sorts last.
    value: (s) => (s.next ? (s.next.ready ? 2 : s.next.parts_total ? s.next.parts_done / s.next.parts_total : 0) : null),
    filterable: false,
    render: (s) => (
      <span data-next>
        <NextBadge s={s} />
      </span>
    ),
  },
  { key: 'type', label: 'Type', value: (s) => (s.type === '?' ? null : s.type), filterable: false },
  { key: 'grade', label: 'Grade', align: 'right', value: (s) => s.grade, filterable: false },
  { key: 'faction', label: 'Faction', value: (s) => s.faction, filterable: false },
];

export function ShipsPage() {
  const { data, error, loading, reload } = useApi<ShipsView>('/api/ships');
  const [selected, open, close] = useOpenDetail();

  if (loading && !data) return <div class="ships-page"><Skeleton rows={10} /></div>;
  if (error && !data)
    return (
      <div class="ships-page">
        <ErrorState error={error} onRetry={reload} />
      </div>
    );
  if (!data) return null;
  if (!data.owned.length && !data.unowned.length)
    return (
      <div class="ships-page">
        <EmptyState icon={<DatabaseIcon size={22} />} title="The game data lists no ships" testId="ships-empty">
          <p>Refresh the game data in Settings; its ships show here with your tiers, levels and warp ranges.</p>
        </EmptyState>
      </div>
    );

  const picked = selected === null ? null : (data.owned.find((s) => Number(s.psid) === selected)?.psid ?? null);
  return (
    <div class="ships-page">
      <header class="ms-answer">
        <h2 data-testid="ships-answer">
          <Answer d={data} />
        </h2>
        <p class="muted" data-testid="ships-facts">
          {facts(data)}
        </p>
      </header>
      <section class="sh-owned" aria-labelledby="sh-owned-title">
        <h3 id="sh-owned-title" class="sh-part-title">
          Your fleet <span class="num muted">({formatNumber(data.owned.length)})</span>
        </h3>
        {data.owned.length ? (
          <Table
            rows={data.owned}
            columns={COLUMNS}
            rowKey={(s) => s.psid}
            label="your ships"
            filterPlaceholder="Filter by ship, type or faction"
            onRowClick={(s) => open(Number(s.psid))}
            selectedKey={picked}
            emptyText="No ships synced yet."
          />
        ) : (
          <EmptyState title="No ships synced yet" testId="ships-none">
            <p>Start the game with the mod so it syncs your account; your ships then show here with their tiers, levels and warp ranges.</p>
          </EmptyState>
        )}
      </section>
      <Catalog ships={data.unowned} />
      {selected !== null ? <ShipPanel id={selected} ships={data.owned} onClose={close} /> : null}
    </div>
  );
}
