// The Missions page. It opens on What's next (what to do now); "All missions" is every mission with its
// status and colour, filters and a search as you type; "Completion" is how much of what the account can
// still finish is done, and what stands in the way of the rest. Each opens a mission's detail in the side panel.
import { useCallback, useContext, useMemo, useState } from 'preact/hooks';
import { Badge } from '../../components/badge';
import { ErrorState, Skeleton } from '../../components/states';
import { Table, type Column } from '../../components/table';
import { formatNumber } from '../../lib/format';
import { useOpenDetail } from '../../lib/route';
import { SyncContext, useApi } from '../../lib/hooks';
import { CompletionView } from './completion';
import { MissionPanel } from './detail';
import { WhatsNextView } from './whats-next';
import {
  badgeFor,
  COLOUR_WORD,
  STATUS_ORDER,
  STATUS_WORD,
  type MissionColour,
  type MissionList,
  type MissionRow,
  type MissionStatus,
} from './types';

const OFFSETS_KEY = 'quenlow.missionOffsets';

function loadOffsets(): { green: number; yellow: number } {
  try {
    const v = JSON.parse(localStorage.getItem(OFFSETS_KEY) ?? 'null');
    if (v && Number.isInteger(v.green) && Number.isInteger(v.yellow)) return v;
  } catch {
    /* fall back to the defaults */
  }
  return { green: 0, yellow: 3 };
}

const COLUMNS: Column<MissionRow>[] = [
  {
    key: 'status',
    label: 'Status',
    width: '130px',
    value: (r) => STATUS_WORD[r.status],
    render: (r) => <Badge status={badgeFor(r.status, r.colour)}>{STATUS_WORD[r.status]}</Badge>,
  },
  {
    key: 'name',
    label: 'Mission',
    value: (r) => r.name,
    render: (r) => (
      <span class={`ms-name${r.status === 'alt_path' ? ' is-closed' : ''}`}>
        {r.name}
        {r.choice ? <span class="ms-tag" title="Ends in a story choice">choice</span> : null}
        {r.gated ? <span class="ms-tag" title="Hidden requirement not met">gated</span> : null}
        {r.story_start ? <span class="ms-tag" title="Starts a storyline">story start</span> : null}
      </span>
    ),
  },
  {
    key: 'level',
    label: 'Level',
    width: '90px',
    align: 'right',
    value: (r) => r.level,
    filterable: false,
    render: (r) => (
      <span class={`ms-level ms-c-${r.colour}`} title={COLOUR_WORD[r.colour]}>
        {r.level}
      </span>
    ),
  },
  { key: 'faction', label: 'Faction', width: '120px', value: (r) => r.faction },
  { key: 'pickup', label: 'Pickup', width: '200px', value: (r) => r.pickup.join(', ') || null },
  // A mission without a pickup point has no trip to measure: an empty cell, not a 0.
  { key: 'warp', label: 'Warp', width: '70px', align: 'right', value: (r) => (r.pickup.length ? r.warp : null), filterable: false },
];

type Filter = { status: MissionStatus | ''; colour: MissionColour | ''; faction: string; chain: string };
type Offsets = { green: number; yellow: number };
type SetOffset = (key: 'green' | 'yellow', raw: string) => void;

/** `section` "all" shows every mission, "completion" the completion tracker; anything else What's next. */
export function MissionsPage({ section }: { section: string | null }) {
  const [offsets, setOffsets] = useState(loadOffsets);
  // The open mission is part of the address, so reload and Back keep it.
  const [selected, open, close] = useOpenDetail();
  const setOffset: SetOffset = (key, raw) => {
    const n = Number(raw);
    if (raw.trim() === '' || !Number.isInteger(n)) return;
    setOffsets((o) => {
      const next = { ...o, [key]: n };
      localStorage.setItem(OFFSETS_KEY, JSON.stringify(next));
      return next;
    });
  };
  // A report or removal in the panel changes statuses: the lists fetch again, keeping what they show.
  const sync = useContext(SyncContext);
  const [edits, setEdits] = useState(0);
  const changed = useCallback(() => setEdits((n) => n + 1), []);
  const view = section === 'all' || section === 'completion' ? section : 'next';
  const viewLink = (id: typeof view, href: string, label: string) => (
    <a href={href} class={`ms-view${view === id ? ' is-on' : ''}`} aria-current={view === id ? 'page' : undefined}>
      {label}
    </a>
  );
  return (
    <SyncContext.Provider value={{ ...sync, refreshKey: sync.refreshKey * 1000 + edits }}>
    <div class="missions-page">
      <nav class="ms-views" aria-label="Missions views">
        {viewLink('next', '#/missions', "What's next")}
        {viewLink('all', '#/missions/all', 'All missions')}
        {viewLink('completion', '#/missions/completion', 'Completion')}
      </nav>
      {view === 'all' ? (
        <AllMissions offsets={offsets} setOffset={setOffset} selected={selected} onOpen={open} />
      ) : view === 'completion' ? (
        <CompletionView onOpen={open} />
      ) : (
        <WhatsNextView yellow={offsets.yellow} onYellow={(raw) => setOffset('yellow', raw)} onOpen={open} />
      )}
      {selected !== null ? <MissionPanel id={selected} onOpen={open} onClose={close} onChanged={changed} /> : null}
    </div>
    </SyncContext.Provider>
  );
}

function AllMissions({
  offsets,
  setOffset,
  selected,
  onOpen: open,
}: {
  offsets: Offsets;
  setOffset: SetOffset;
  selected: number | null;
  onOpen: (id: number) => void;
}) {
  const [filter, setFilter] = useState<Filter>({ status: '', colour: '', faction: '', chain: '' });
  const { data, error, loading, reload } = useApi<MissionList>(`/api/missions?green=${offsets.green}&yellow=${offsets.yellow}`);

  const missions = data?.missions ?? [];
  const factions = useMemo(() => [...new Set(missions.map((m) => m.faction))].sort(), [missions]);
  // Storylines with more than one mission, each once, named after their first mission. Parallel
  // copies start with missions of the same name: their options add the first mission's level, then
  // where it is picked up, and copies that still read alike are counted, so no two options look the same.
  const chains = useMemo(() => {
    const byChain = new Map<number, MissionRow[]>();
    for (const m of missions) {
      if (m.chain === -1) continue;
      const list = byChain.get(m.chain);
      if (list) list.push(m);
      else byChain.set(m.chain, [m]);
    }
    const options = [...byChain.entries()]
      .filter(([, list]) => list.length > 1)
      .map(([chain, list]) => {
        const first = list.find((m) => m.id === chain) ?? list[0];
        return { chain, count: list.length, first, name: first.name };
      })
      .sort((a, b) => a.chain - b.chain);
    const clashing = () => {
      const seen = new Map<string, number>();
      for (const o of options) seen.set(o.name, (seen.get(o.name) ?? 0) + 1);
      return (o: { name: string }) => (seen.get(o.name) ?? 0) > 1;
    };
    let clash = clashing();
    for (const o of options) if (clash(o) && o.first.level > 0) o.name = `${o.name}, level ${o.first.level}`;
    clash = clashing();
    for (const o of options) if (clash(o) && o.first.pickup.length) o.name = `${o.name}, from ${o.first.pickup[0]}`;
    clash = clashing();
    const copies = new Map<string, number>();
    for (const o of options)
      if (clash(o)) {
        const n = (copies.get(o.name) ?? 0) + 1;
        copies.set(o.name, n);
        if (n > 1) o.name = `${o.name}, copy ${n}`;
      }
    return options.sort((a, b) => a.name.localeCompare(b.name, undefined, { numeric: true }) || a.chain - b.chain);
  }, [missions]);

  const rows = useMemo(
    () =>
      missions.filter(
        (m) =>
          (!filter.status || m.status === filter.status) &&
          (!filter.colour || m.colour === filter.colour) &&
          (!filter.faction || m.faction === filter.faction) &&
          (!filter.chain || String(m.chain) === filter.chain),
      ),
    [missions, filter],
  );

  if (loading && !data) return <Skeleton rows={10} />;
  if (error && !data) return <ErrorState error={error} onRetry={reload} />;
  if (!data) return null;

  const c = data.counts;
  const n = (k: string) => c[k] ?? 0;
  // "Available now" is one figure on every page: the missions ready to accept (the Available chip).
  const available = n('available');
  const availableGreen = missions.reduce((k, m) => k + (m.status === 'available' && m.colour === 'green' ? 1 : 0), 0);
  const pick = (patch: Partial<Filter>) => setFilter((f) => ({ ...f, ...patch }));

  return (
    <>
      <header class="ms-answer">
        <h2 data-testid="missions-answer">
          {formatNumber(available)} available now, {formatNumber(availableGreen)} of them at your level
        </h2>
        <p class="muted">
          Ops {data.ops} · green up to level {data.thresholds.green_max}, yellow up to {data.thresholds.yellow_max} ·{' '}
          {formatNumber(n('active'))} in progress · {formatNumber(n('completed'))} done of {formatNumber(missions.length)}
        </p>
        <div class="ms-counts" role="group" aria-label="Counts by status and colour">
          {STATUS_ORDER.map((s) => (
            <button
              type="button"
              class={`ms-chip${filter.status === s ? ' is-on' : ''}`}
              aria-pressed={filter.status === s}
              data-count-status={s}
              onClick={() => pick({ status: filter.status === s ? '' : s })}
            >
              <Badge status={badgeFor(s, s === 'completed' ? 'done' : s === 'alt_path' ? 'alt' : 'green')}>{STATUS_WORD[s]}</Badge>
              <span class="num">{formatNumber(n(s))}</span>
            </button>
          ))}
          {(['green', 'yellow', 'red'] as const).map((col) => (
            <button
              type="button"
              class={`ms-chip${filter.colour === col ? ' is-on' : ''}`}
              aria-pressed={filter.colour === col}
              data-count-colour={col}
              title={`${n(`now_${col}`)} of them can be done now`}
              onClick={() => pick({ colour: filter.colour === col ? '' : col })}
            >
              <Badge status={col}>{COLOUR_WORD[col]}</Badge>
              <span class="num">{formatNumber(n(col))}</span>
            </button>
          ))}
        </div>
      </header>

      <div class="ms-table">
        <Table
          rows={rows}
          columns={COLUMNS}
          rowKey={(r) => r.id}
          label="missions"
          filterPlaceholder="Search missions, factions, systems"
          onRowClick={(r) => open(r.id)}
          selectedKey={selected}
          emptyText="The catalog lists no missions."
          toolbar={
            <div class="ms-filters">
              <select class="input select" aria-label="Status" value={filter.status} onChange={(e) => pick({ status: e.currentTarget.value as MissionStatus | '' })}>
                <option value="">Any status</option>
                {STATUS_ORDER.map((s) => (
                  <option value={s}>{STATUS_WORD[s]}</option>
                ))}
              </select>
              <select class="input select" aria-label="Colour" value={filter.colour} onChange={(e) => pick({ colour: e.currentTarget.value as MissionColour | '' })}>
                <option value="">Any colour</option>
                {(['green', 'yellow', 'red', 'done', 'alt'] as const).map((col) => (
                  <option value={col}>{COLOUR_WORD[col]}</option>
                ))}
              </select>
              <select class="input select" aria-label="Faction" value={filter.faction} onChange={(e) => pick({ faction: e.currentTarget.value })}>
                <option value="">Any faction</option>
                {factions.map((f) => (
                  <option value={f}>{f}</option>
                ))}
              </select>
              <select class="input select ms-chain" aria-label="Storyline" value={filter.chain} onChange={(e) => pick({ chain: e.currentTarget.value })}>
                <option value="">Any storyline</option>
                {chains.map((ch) => (
                  <option value={String(ch.chain)}>
                    {ch.name} ({ch.count})
                  </option>
                ))}
              </select>
              <label class="ms-offset" title="Green: up to Ops plus this many levels">
                <span>Green +</span>
                <input class="input" type="number" step="1" aria-label="Green offset" value={offsets.green} onChange={(e) => setOffset('green', e.currentTarget.value)} />
              </label>
              <label class="ms-offset" title="Yellow: up to Ops plus this many levels">
                <span>Yellow +</span>
                <input class="input" type="number" step="1" aria-label="Yellow offset" value={offsets.yellow} onChange={(e) => setOffset('yellow', e.currentTarget.value)} />
              </label>
            </div>
          }
        />
      </div>
    </>
  );
}
