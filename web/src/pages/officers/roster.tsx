// Every officer of the game data in one table: standing chips and class, faction and rarity selects
// narrow it, the filter box matches names and nicknames as you type, and a row opens its panel.
import { useMemo, useState } from 'preact/hooks';
import { Badge } from '../../components/badge';
import { Table, type Column } from '../../components/table';
import { formatNumber } from '../../lib/format';
import { CostsInline, missionSummary, NameAka, ShardProgress, StandingBadge } from './parts';
import { standing, STANDING_WORD, type OfficerRow, type OfficersView } from './types';

type Kind = '' | 'owned' | 'collecting' | 'ready' | 'unowned';

const KINDS: { kind: Exclude<Kind, ''>; word: string; status: 'info' | 'green' | 'locked'; test: (o: OfficerRow) => boolean }[] = [
  { kind: 'ready', word: 'Ready', status: 'green', test: (o) => (o.owned ? o.promote_ready : o.shards_ready) },
  { kind: 'owned', word: 'Owned', status: 'info', test: (o) => o.owned },
  { kind: 'collecting', word: 'Collecting', status: 'info', test: (o) => o.collecting },
  { kind: 'unowned', word: 'Not recruited', status: 'locked', test: (o) => !o.owned },
];

const COLUMNS: Column<OfficerRow>[] = [
  {
    key: 'name',
    label: 'Officer',
    // The filter box reads this one column: names and nicknames.
    value: (o) => (o.aka ? `${o.name}\u0001${o.aka}` : o.name),
    render: (o) => (
      <span class={`of-name${o.owned ? '' : ' is-unowned'}`}>
        <NameAka name={o.name} aka={o.aka} />
      </span>
    ),
  },
  {
    key: 'state',
    label: 'Standing',
    value: (o) => STANDING_WORD[standing(o)],
    filterable: false,
    render: (o) => <StandingBadge o={o} />,
  },
  {
    key: 'rank',
    label: 'Rank',
    align: 'right',
    value: (o) => o.rank,
    filterable: false,
    render: (o) => (
      <span title={`Rank ${o.rank} of ${o.max_rank}`}>
        {o.rank} <span class="muted">/ {o.max_rank}</span>
      </span>
    ),
  },
  {
    key: 'level',
    label: 'Level',
    align: 'right',
    value: (o) => o.level,
    filterable: false,
    render: (o) =>
      o.owned && o.next && o.next.level_cap > 0 ? (
        <span class={o.next.at_level_cap ? undefined : 'of-below-cap'} title={`The highest level at rank ${o.rank} is ${o.next.level_cap}`}>
          {o.level} <span class="muted">/ {o.next.level_cap}</span>
        </span>
      ) : o.owned ? (
        String(o.level)
      ) : (
        <span class="muted">—</span>
      ),
  },
  {
    key: 'shards',
    label: 'Shards',
    value: (o) => (o.next ? (o.next.shards_needed > 0 ? o.shards / o.next.shards_needed : 1) : null),
    filterable: false,
    render: (o) => <ShardProgress have={o.shards} need={o.next ? o.next.shards_needed : null} />,
  },
  { key: 'rarity', label: 'Rarity', value: (o) => o.rarity_n ?? 0, render: (o) => o.rarity, filterable: false },
  { key: 'class', label: 'Class', value: (o) => o.class, filterable: false },
  { key: 'faction', label: 'Faction', value: (o) => o.faction, filterable: false },
  {
    key: 'costs',
    label: 'Next rank costs',
    sortable: false,
    filterable: false,
    value: (o) => (o.next ? o.next.costs.length : null),
    render: (o) => (o.next ? <CostsInline costs={o.next.costs} /> : <span class="muted">top rank</span>),
  },
  {
    key: 'missions',
    label: 'Shard missions',
    filterable: false,
    value: (o) => o.shard_missions.length || null,
    render: (o) =>
      o.shard_missions.length ? (
        <span title={`${formatNumber(o.shard_missions_done)} already done`}>{missionSummary(o.shard_missions)}</span>
      ) : (
        <span class="muted">{o.shard_missions_done ? `all ${formatNumber(o.shard_missions_done)} done` : 'none'}</span>
      ),
  },
];

/** The options of a select: each value once, in the order given. */
const distinct = (values: string[]) => [...new Set(values)];

export function Roster({ data, selected, onOpen }: { data: OfficersView; selected: number | null; onOpen: (id: number) => void }) {
  const [kind, setKind] = useState<Kind>('');
  const [cls, setCls] = useState('');
  const [faction, setFaction] = useState('');
  const [rarity, setRarity] = useState('');
  const all = data.officers;
  const classes = useMemo(() => distinct(all.map((o) => o.class)).sort(), [all]);
  const factions = useMemo(() => distinct(all.map((o) => o.faction)).sort(), [all]);
  const rarities = useMemo(
    () => distinct([...all].sort((a, b) => (a.rarity_n ?? 0) - (b.rarity_n ?? 0)).map((o) => o.rarity)),
    [all],
  );
  const kindCounts = useMemo(() => new Map(KINDS.map((k) => [k.kind, all.filter(k.test).length])), [all]);
  const rows = useMemo(() => {
    const test = KINDS.find((k) => k.kind === kind)?.test;
    return all.filter((o) => (!test || test(o)) && (!cls || o.class === cls) && (!faction || o.faction === faction) && (!rarity || o.rarity === rarity));
  }, [all, kind, cls, faction, rarity]);

  return (
    <section class="of-roster" aria-label="Roster">
      <div class="ms-counts" role="group" aria-label="Officers by standing">
        {KINDS.map((k) => (
          <button
            type="button"
            class={`ms-chip${kind === k.kind ? ' is-on' : ''}`}
            aria-pressed={kind === k.kind}
            data-kind={k.kind}
            onClick={() => setKind(kind === k.kind ? '' : k.kind)}
          >
            <Badge status={k.status}>{k.word}</Badge>
            <span class="num">{formatNumber(kindCounts.get(k.kind) ?? 0)}</span>
          </button>
        ))}
      </div>
      <div class="of-table">
        <Table
          rows={rows}
          columns={COLUMNS}
          rowKey={(o) => o.id}
          label="officers"
          filterPlaceholder="Filter by name or nickname"
          onRowClick={(o) => onOpen(o.id)}
          selectedKey={selected}
          emptyText={all.length ? 'No officer matches these filters.' : 'The game data lists no officers.'}
          toolbar={
            <div class="ms-filters">
              <select class="input select" aria-label="Class" value={cls} onChange={(e) => setCls(e.currentTarget.value)}>
                <option value="">Any class</option>
                {classes.map((c) => (
                  <option value={c}>{c}</option>
                ))}
              </select>
              <select class="input select" aria-label="Faction" value={faction} onChange={(e) => setFaction(e.currentTarget.value)}>
                <option value="">Any faction</option>
                {factions.map((f) => (
                  <option value={f}>{f}</option>
                ))}
              </select>
              <select class="input select" aria-label="Rarity" value={rarity} onChange={(e) => setRarity(e.currentTarget.value)}>
                <option value="">Any rarity</option>
                {rarities.map((r) => (
                  <option value={r}>{r}</option>
                ))}
              </select>
            </div>
          }
        />
      </div>
    </section>
  );
}
