// Every artifact in the view's order (what can be done now first): state chips and category, ship,
// kind and rarity selects narrow it, the filter box matches names and descriptions as you type, and
// a row opens its panel. Artifacts the game hasn't released yet stay out unless asked for.
import { useMemo, useState } from 'preact/hooks';
import { Badge } from '../../components/badge';
import { Table, type Column } from '../../components/table';
import { formatNumber } from '../../lib/format';
import { CostItem, ShardProgress, StateBadge, Tags } from './parts';
import { distinct, shardNeed, STATE_BADGE, STATE_ORDER, STATE_WORD, type Artifact, type ArtifactState, type ArtifactsView } from './types';

const RARITY_RANK: Record<string, number> = { Common: 1, Uncommon: 2, Rare: 3, Epic: 4 };

const COLUMNS: Column<Artifact>[] = [
  {
    key: 'name',
    label: 'Artifact',
    // The filter box reads this one column: the name, what it does and its categories.
    value: (a) => `${a.name}\u0001${a.desc}\u0001${a.categories.join(' ')}\u0001${a.ships.join(' ')}`,
    render: (a) => (
      <span class={`af-name-cell${a.released ? '' : ' is-unreleased'}`}>
        <span class={`af-name${a.level ? '' : ' is-unowned'}`}>{a.name}</span>
        {a.released ? null : <span class="ms-tag">Unreleased</span>}
        <Tags a={a} />
      </span>
    ),
  },
  { key: 'rarity', label: 'Rarity', value: (a) => RARITY_RANK[a.rarity] ?? 0, render: (a) => a.rarity, filterable: false },
  { key: 'kind', label: 'Kind', value: (a) => a.kind, filterable: false },
  {
    key: 'level',
    label: 'Level',
    align: 'right',
    value: (a) => a.level,
    filterable: false,
    render: (a) => (
      <span title={`Level ${a.level} of ${a.max}`}>
        {a.level} <span class="muted">/ {a.max}</span>
      </span>
    ),
  },
  {
    key: 'shards',
    label: 'Shards',
    filterable: false,
    value: (a) => {
      const need = shardNeed(a);
      return need === null ? null : need > 0 ? a.shard.have / need : 1;
    },
    render: (a) => (a.shard.id === null ? <span class="muted">—</span> : <ShardProgress have={a.shard.have} need={shardNeed(a)} />),
  },
  {
    key: 'next',
    label: 'Next level costs',
    sortable: false,
    filterable: false,
    value: (a) => a.next?.costs.length ?? null,
    render: (a) =>
      a.next ? (
        a.next.costs.length ? (
          <span class="af-costs-inline">
            {a.next.costs.map((c, i) => (
              <span key={c.id}>
                {i ? <span class="muted">, </span> : null}
                <CostItem c={c} help={false} />
              </span>
            ))}
          </span>
        ) : (
          <span class="muted">no costs</span>
        )
      ) : (
        <span class="muted">top level</span>
      ),
  },
  {
    key: 'power',
    label: 'Power',
    align: 'right',
    filterable: false,
    value: (a) => a.next?.power ?? null,
    render: (a) =>
      a.next ? (
        <span title={`${formatNumber(a.power)} now, ${formatNumber(a.power_max)} at the top level`}>+{formatNumber(a.next.power)}</span>
      ) : (
        <span class="muted" title="Power at the top level">
          {formatNumber(a.power)}
        </span>
      ),
  },
  {
    key: 'state',
    label: 'Now',
    filterable: false,
    value: (a) => STATE_ORDER.indexOf(a.state),
    render: (a) => (
      <span class="af-state">
        <StateBadge state={a.state} action={a.next?.action} />
        {a.next && a.state !== 'ready' ? <span class="muted af-action">{a.next.action === 'Restore' ? 'to restore' : `to level ${a.next.level}`}</span> : null}
      </span>
    ),
  },
];

const SELECTS = [
  { key: 'category', label: 'Category', any: 'Any category' },
  { key: 'ship', label: 'Ship type', any: 'Any ship type' },
  { key: 'kind', label: 'Kind', any: 'Any kind' },
  { key: 'rarity', label: 'Rarity', any: 'Any rarity' },
] as const;
type SelectKey = (typeof SELECTS)[number]['key'];

const matchers: Record<SelectKey, (a: Artifact, v: string) => boolean> = {
  category: (a, v) => a.categories.includes(v),
  ship: (a, v) => a.ships.includes(v),
  kind: (a, v) => a.kind === v,
  rarity: (a, v) => a.rarity === v,
};

export function ArtifactList({ data, selected, onOpen }: { data: ArtifactsView; selected: number | null; onOpen: (id: number) => void }) {
  const [state, setState] = useState<ArtifactState | ''>('');
  const [picked, setPicked] = useState<Record<SelectKey, string>>({ category: '', ship: '', kind: '', rarity: '' });
  const [unreleased, setUnreleased] = useState(false);
  const all = data.artifacts;
  const released = useMemo(() => all.filter((a) => a.released), [all]);
  const base = unreleased ? all : released;
  const options = useMemo<Record<SelectKey, string[]>>(
    () => ({
      category: distinct(base.flatMap((a) => a.categories)).sort(),
      ship: distinct(base.flatMap((a) => a.ships)),
      kind: distinct(base.map((a) => a.kind)),
      rarity: distinct(base.map((a) => a.rarity)).sort((x, y) => (RARITY_RANK[x] ?? 9) - (RARITY_RANK[y] ?? 9)),
    }),
    [base],
  );
  const stateCounts = useMemo(() => new Map(STATE_ORDER.map((s) => [s, base.filter((a) => a.state === s).length])), [base]);
  const rows = useMemo(
    () => base.filter((a) => (!state || a.state === state) && SELECTS.every(({ key }) => !picked[key] || matchers[key](a, picked[key]))),
    [base, state, picked],
  );
  const hidden = all.length - released.length;

  return (
    <section class="af-list" aria-label="Artifacts">
      <div class="ms-counts" role="group" aria-label="Artifacts by state">
        {STATE_ORDER.filter((s) => stateCounts.get(s) || state === s).map((s) => (
          <button type="button" class={`ms-chip${state === s ? ' is-on' : ''}`} aria-pressed={state === s} data-state={s} onClick={() => setState(state === s ? '' : s)}>
            <Badge status={STATE_BADGE[s]}>{STATE_WORD[s]}</Badge>
            <span class="num">{formatNumber(stateCounts.get(s) ?? 0)}</span>
          </button>
        ))}
      </div>
      <div class="af-table">
        <Table
          rows={rows}
          columns={COLUMNS}
          rowKey={(a) => a.id}
          label="artifacts"
          filterPlaceholder="Filter by name or effect"
          onRowClick={(a) => onOpen(a.id)}
          selectedKey={selected}
          emptyText={all.length ? 'No artifact matches these filters.' : 'The game data lists no artifacts.'}
          toolbar={
            <div class="ms-filters">
              {SELECTS.map((s) =>
                options[s.key].length > 1 || picked[s.key] ? (
                  <select
                    class="input select"
                    aria-label={s.label}
                    data-select={s.key}
                    value={picked[s.key]}
                    onChange={(e) => setPicked({ ...picked, [s.key]: e.currentTarget.value })}
                  >
                    <option value="">{s.any}</option>
                    {options[s.key].map((o) => (
                      <option value={o}>{o}</option>
                    ))}
                  </select>
                ) : null,
              )}
              {hidden ? (
                <label class="check af-unreleased">
                  <input type="checkbox" checked={unreleased} data-unreleased onChange={(e) => setUnreleased(e.currentTarget.checked)} />
                  Show {plural(hidden)} not released yet
                </label>
              ) : null}
            </div>
          }
        />
      </div>
    </section>
  );
}

const plural = (n: number) => `${formatNumber(n)} ${n === 1 ? 'artifact' : 'artifacts'}`;
