// The Ops path planner: pick an Operations level (the next one by default) and see every upgrade on
// the way in build order, with each resource's running total against what the account has, the
// total time, and the first step that runs short and of what.
import { useMemo, useState } from 'preact/hooks';
import { ErrorState, Skeleton } from '../../components/states';
import { Table, type Column } from '../../components/table';
import { formatDuration, formatNumber, formatShort } from '../../lib/format';
import { useApi } from '../../lib/hooks';
import { RequirementChip, Shortfall } from './parts';
import type { OpsPath, PathStep } from './types';

interface RunningCost {
  id: number;
  name: string;
  need: number;
  /** The sum of this resource over this step and every step before it. */
  total: number;
  have: number;
}

interface PlannedStep extends PathStep {
  index: number;
  running: RunningCost[];
  /** Total build time up to and including this step. */
  elapsed: number;
  /** Resources whose running total passes what the account has for the first time here. */
  runsOut: RunningCost[];
}

/** Running totals per resource, in step order. */
export function planSteps(path: OpsPath): PlannedStep[] {
  const totals = new Map<number, number>();
  const out = new Set<number>();
  let elapsed = 0;
  return path.steps.map((s, index) => {
    elapsed += s.seconds;
    const running = s.costs.map((c) => {
      const total = (totals.get(c.id) ?? 0) + c.need;
      totals.set(c.id, total);
      return { id: c.id, name: c.name, need: c.need, total, have: c.have };
    });
    const runsOut = running.filter((c) => c.total > c.have && !out.has(c.id));
    for (const c of runsOut) out.add(c.id);
    return { ...s, index, running, elapsed, runsOut };
  });
}

const COLUMNS: Column<PlannedStep>[] = [
  { key: 'index', label: '#', width: '48px', align: 'right', value: (s) => s.index + 1, filterable: false },
  {
    key: 'name',
    label: 'Upgrade',
    width: '240px',
    value: (s) => s.name,
    render: (s) => (
      <span class={`st-step-name${s.is_ops ? ' is-ops' : ''}`}>
        {s.name} <span class="muted">→</span> <span class="num">{s.level}</span>
      </span>
    ),
  },
  { key: 'seconds', label: 'Time', width: '90px', align: 'right', value: (s) => s.seconds, filterable: false, render: (s) => formatDuration(s.seconds) },
  { key: 'elapsed', label: 'Time so far', width: '100px', align: 'right', value: (s) => s.elapsed, filterable: false, render: (s) => formatDuration(s.elapsed) },
  {
    key: 'costs',
    label: 'Cost · running total / you have',
    sortable: false,
    value: (s) => s.costs.map((c) => c.name).join(' '),
    render: (s) => (
      <span class="st-running">
        {s.running.map((c) => (
          <span
            class={`st-run${c.total > c.have ? ' is-short' : ''}${s.runsOut.some((o) => o.id === c.id) ? ' runs-out' : ''}`}
            title={`${c.name}: ${formatNumber(c.need)} for this step, ${formatNumber(c.total)} so far, you have ${formatNumber(c.have)}`}
          >
            {c.name} {formatShort(c.need)} · <span class="num">{formatShort(c.total)}</span>/{formatShort(c.have)}
          </span>
        ))}
      </span>
    ),
  },
];

export function OpsPathPlanner({ ops, maxOps }: { ops: number; maxOps: number }) {
  const [target, setTarget] = useState<number | null>(null);
  const { data, error, loading, reload } = useApi<OpsPath>(`/api/ops_path?target=${target ?? 0}`);
  const steps = useMemo(() => (data ? planSteps(data) : []), [data]);
  const levels = useMemo(() => {
    const list: number[] = [];
    for (let l = ops + 1; l <= Math.max(maxOps, ops + 1); l++) list.push(l);
    return list;
  }, [ops, maxOps]);
  const firstShort = steps.find((s) => s.runsOut.length > 0);
  const chosen = target ?? data?.target ?? ops + 1;

  return (
    <div class="st-planner">
      <header class="ms-answer">
        <div class="st-pick">
          <label for="ops-target">Plan up to Operations</label>
          <select
            id="ops-target"
            class="input select"
            data-testid="ops-target"
            value={String(chosen)}
            onChange={(e) => setTarget(Number(e.currentTarget.value))}
          >
            {levels.map((l) => (
              <option value={String(l)}>
                {l}
                {l === ops + 1 ? ' (next)' : ''}
              </option>
            ))}
          </select>
        </div>
        {loading && !data ? null : data ? (
          <>
            <h2 data-testid="ops-path-answer">
              {data.steps.length
                ? `Operations ${data.target}: ${data.steps.length === 1 ? '1 upgrade' : `${formatNumber(data.steps.length)} upgrades`}, ${formatDuration(data.total_seconds)} of building`
                : `Nothing to plan for Operations ${data.target}`}
            </h2>
            <p class={`st-first-short${firstShort ? ' is-short' : ''}`} data-testid="ops-path-short">
              {firstShort
                ? `Step ${firstShort.index + 1} (${firstShort.name} → ${firstShort.level}) is the first that runs short: ${firstShort.runsOut
                    .map((c) => `${c.name} (${formatShort(c.total - c.have)} more)`)
                    .join(', ')}.`
                : data.steps.length
                  ? 'You have every resource the whole path needs.'
                  : ''}
            </p>
            {data.note ? <p class="note">{data.note}</p> : null}
          </>
        ) : null}
      </header>
      {loading && !data ? (
        <Skeleton rows={8} />
      ) : error && !data ? (
        <ErrorState error={error} onRetry={reload} />
      ) : data ? (
        <>
          {data.total_costs.length ? (
            <section class="st-totals" aria-label="Total cost">
              <h3>Total cost</h3>
              <table class="data-table st-total-table">
                <thead>
                  <tr>
                    <th scope="col">Resource</th>
                    <th scope="col" class="num">Needed</th>
                    <th scope="col" class="num">You have</th>
                    <th scope="col">Short</th>
                  </tr>
                </thead>
                <tbody>
                  {data.total_costs.map((c) => (
                    <tr data-total={c.id} class={c.have < c.need ? 'is-short' : ''}>
                      <td>{c.name}</td>
                      <td class="num" title={formatNumber(c.need)}>
                        {formatShort(c.need)}
                      </td>
                      <td class="num" title={formatNumber(c.have)}>
                        {formatShort(c.have)}
                      </td>
                      <td>
                        {c.have < c.need ? (
                          <Shortfall id={c.id} name={c.name} need={c.need} have={c.have} />
                        ) : (
                          <span class="st-ok">✓ enough</span>
                        )}
                      </td>
                    </tr>
                  ))}
                </tbody>
              </table>
            </section>
          ) : null}
          {data.other_requirements.length ? (
            <section class="st-also" aria-label="Also needed">
              <h3>Also needed on the way</h3>
              <ul class="st-chips">
                {data.other_requirements.map((r, i) => (
                  <RequirementChip key={i} r={r} />
                ))}
              </ul>
            </section>
          ) : null}
          {data.stopped.length ? (
            <p class="note" data-testid="ops-path-stopped">
              Can’t be planned from the game data:{' '}
              {data.stopped
                .map((s) => `${s.name} ${s.level} (${s.why === 'loop' ? 'its requirements loop back on themselves' : 'the game data has no such level'})`)
                .join('; ')}
              .
            </p>
          ) : null}
          <div class="st-steps">
            <Table
              rows={steps}
              columns={COLUMNS}
              rowKey={(s) => `${s.id}-${s.level}`}
              label="Ops path steps"
              filterPlaceholder="Filter steps by building or resource"
              emptyText="No upgrades needed."
            />
          </div>
        </>
      ) : null}
    </div>
  );
}
