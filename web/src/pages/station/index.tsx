// The Station page. It opens on the buildings, grouped by what can be done now (the answer: how many
// upgrades are ready), each with its next level's requirements and costs; "Ops path" plans every
// upgrade up to a chosen Operations level.
import { FilterBox } from '../../components/filter-box';
import { useMemo, useState } from 'preact/hooks';
import { Badge } from '../../components/badge';
import { ErrorState, Skeleton } from '../../components/states';
import { formatDuration, formatNumber } from '../../lib/format';
import { useApi, useNow, useRevealed } from '../../lib/hooks';
import { CostLine, RequirementChip } from './parts';
import { OpsPathPlanner } from './planner';
import { STATE_BADGE, STATE_ORDER, STATE_TITLE, type BuildingRow, type StationView } from './types';

const plural = (n: number, one: string, many: string) => `${formatNumber(n)} ${n === 1 ? one : many}`;

/** `section` "path" shows the Ops path planner; anything else the buildings. */
export function StationPage({ section }: { section: string | null }) {
  const { data, error, loading, reload, receivedAt } = useApi<StationView>('/api/station');
  // The countdowns run from when this answer arrived.
  const onPath = section === 'path';
  const opsRow = data?.buildings.find((b) => b.id === 0);
  return (
    <div class="station-page">
      <nav class="ms-views" aria-label="Station views">
        <a href="#/station" class={`ms-view${onPath ? '' : ' is-on'}`} aria-current={onPath ? undefined : 'page'}>
          Buildings
        </a>
        <a href="#/station/path" class={`ms-view${onPath ? ' is-on' : ''}`} aria-current={onPath ? 'page' : undefined}>
          Ops path
        </a>
      </nav>
      {loading && !data ? (
        <Skeleton rows={8} />
      ) : error && !data ? (
        <ErrorState error={error} onRetry={reload} />
      ) : !data ? null : onPath ? (
        <OpsPathPlanner ops={data.ops} maxOps={opsRow ? Math.max(opsRow.max, data.ops + 1) : 80} />
      ) : (
        <Buildings data={data} receivedAt={receivedAt} />
      )}
    </div>
  );
}

function answer(data: StationView): string {
  const ready = data.counts.ready ?? 0;
  if (ready > 0) return `${plural(ready, 'upgrade', 'upgrades')} ready now`;
  if (data.buildings.length === 0) return 'No buildings in the game data';
  return 'No upgrade ready now';
}

function rowWords(b: BuildingRow): string {
  const parts = [b.name, b.section, STATE_BADGE[b.state].word, STATE_TITLE[b.state]];
  if (b.ops_path) parts.push('ops path');
  for (const r of b.next?.requirements ?? []) parts.push(r.name);
  for (const c of b.next?.costs ?? []) parts.push(c.name);
  return parts.join('\u0001').toLowerCase();
}

/** How many buildings the first paint shows. */
const FIRST_BUILDINGS = 12;

function Buildings({ data, receivedAt }: { data: StationView; receivedAt: number }) {
  const [query, setQuery] = useState('');
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  const shown = useMemo(() => {
    if (!words.length) return data.buildings;
    return data.buildings.filter((b) => {
      const hay = rowWords(b);
      return words.every((w) => hay.includes(w));
    });
  }, [data, query]);
  const c = data.counts;
  const n = (k: keyof typeof c) => c[k] ?? 0;
  const onPath = data.buildings.filter((b) => b.ops_path).length;
  // The buildings at the top paint first; the rest follow a frame later.
  let room = useRevealed(shown.length, FIRST_BUILDINGS);

  return (
    <>
      <header class="ms-answer">
        <h2 data-testid="station-answer">{answer(data)}</h2>
        <p class="muted">
          Ops {data.ops} · {plural(n('upgrading'), 'upgrading', 'upgrading')} · {plural(n('needs_resources'), 'short of resources', 'short of resources')} ·{' '}
          {onPath ? `${plural(onPath, 'building', 'buildings')} to upgrade on the way to Ops ${data.ops + 1}` : `Ops ${data.ops + 1} needs no other upgrade first`} ·{' '}
          <a class="st-inline-link" href="#/station/path">Plan the Ops path</a>
        </p>
      </header>
      <div class="st-toolbar">
        <FilterBox value={query} onChange={setQuery} label="Filter buildings" placeholder="Filter buildings, requirements, resources" />
        <span class="table-count num" aria-live="polite">
          {shown.length === data.buildings.length ? plural(shown.length, 'building', 'buildings') : `${shown.length} of ${data.buildings.length}`}
        </span>
      </div>
      <div class="st-groups">
        {shown.length === 0 ? (
          <p class="table-empty">{data.buildings.length ? `Nothing matches “${query}”.` : 'The game data lists no buildings.'}</p>
        ) : null}
        {STATE_ORDER.map((state) => {
          const inGroup = shown.filter((b) => b.state === state);
          const rows = inGroup.slice(0, room);
          room -= rows.length;
          if (!rows.length) return null;
          return (
            <section class="st-group" data-group={state} key={state}>
              <h3 class="st-group-title">
                {STATE_TITLE[state]} <span class="num muted">({inGroup.length})</span>
              </h3>
              <ul class="st-rows">
                {rows.map((b) => (
                  <BuildingItem key={b.id} b={b} receivedAt={receivedAt} />
                ))}
              </ul>
            </section>
          );
        })}
      </div>
    </>
  );
}

function Countdown({ seconds, receivedAt }: { seconds: number; receivedAt: number }) {
  const now = useNow(1000);
  const left = Math.max(0, seconds - Math.floor((now - receivedAt) / 1000));
  return (
    <span class="st-countdown num" data-countdown>
      {left > 0 ? `${formatDuration(left)} left` : 'finishing'}
    </span>
  );
}

function BuildingItem({ b, receivedAt }: { b: BuildingRow; receivedAt: number }) {
  const badge = STATE_BADGE[b.state];
  const next = b.next;
  return (
    <li class={`st-row st-${b.state}`} data-building={b.id}>
      <div class="st-head">
        <span class="st-name">{b.name}</span>
        <span class="st-level num" title={`Level ${b.level} of ${b.max}`}>
          {next ? `Lv ${b.level} → ${next.level}` : `Lv ${b.level}`} <span class="muted">/ {b.max}</span>
        </span>
        <Badge status={badge.status}>{badge.word}</Badge>
        {b.ops_path ? (
          <span class="ms-tag" title={`Needed on the way to the next Operations level`}>
            Ops path
          </span>
        ) : null}
        <span class="st-section muted">{b.section}</span>
        {b.upgrading_left !== undefined ? <Countdown seconds={b.upgrading_left} receivedAt={receivedAt} /> : null}
        {next && next.seconds !== null ? (
          <span class="st-time muted num" title="Build time of the next level">
            build {formatDuration(next.seconds)}
          </span>
        ) : null}
      </div>
      {next ? (
        <>
          {next.needs_ops !== null ? <p class="st-block">Needs Operations {next.needs_ops} first.</p> : null}
          {next.requirements.length ? (
            <ul class="st-chips" aria-label="Requirements">
              {next.requirements.map((r, i) => (
                <RequirementChip key={i} r={r} />
              ))}
            </ul>
          ) : null}
          {next.costs.length ? (
            <ul class="st-costs" aria-label="Costs">
              {next.costs.map((c) => (
                <CostLine key={c.id} c={c} />
              ))}
            </ul>
          ) : null}
        </>
      ) : b.about ? (
        <p class="st-about muted">{b.about}</p>
      ) : null}
    </li>
  );
}
