// The Overview page: the answer first (the Operations level and what the next one still needs), then
// the running timers counting down live, the key resources and the account's counts, each linking to
// the tab that has the detail, and below them how the account grew.
import { useMemo } from 'preact/hooks';
import { Badge } from '../../components/badge';
import { ErrorState, Skeleton } from '../../components/states';
import { formatDateTime, formatDuration, formatNumber, formatShort } from '../../lib/format';
import { useApi, useNow } from '../../lib/hooks';
import { CostLine, RequirementChip } from '../station/parts';
import { ProgressCard } from './progress';
import type { Job, NextOps, Overview } from './types';

const plural = (n: number, one: string, many: string) => `${formatNumber(n)} ${n === 1 ? one : many}`;

export function OverviewPage() {
  const { data, error, loading, reload, receivedAt } = useApi<Overview>('/api/overview');
  // The countdowns run from when this answer arrived.
  if (loading && !data) return <div class="overview-page"><Skeleton rows={8} /></div>;
  if (error && !data) return <div class="overview-page"><ErrorState error={error} onRetry={reload} /></div>;
  if (!data) return null;
  return (
    <div class="overview-page">
      <header class="ms-answer">
        <h2 data-testid="overview-answer">{answer(data)}</h2>
        <p class="muted">
          {data.military_might !== null ? (
            <span title={formatNumber(data.military_might)}>Military might {formatShort(data.military_might)} · </span>
          ) : null}
          {data.xp !== null ? <span title={formatNumber(data.xp)}>XP {formatShort(data.xp)} · </span> : null}
          {data.synced_at ? <span>Last sync {formatDateTime(data.synced_at)}</span> : <span>Waiting for the first sync from the game</span>}
          {' · '}
          {data.catalog_version ? `Game catalog version ${data.catalog_version}` : 'Game catalog version unknown'}
        </p>
      </header>
      <div class="ov-grid">
        <NextLevelCard ops={data.ops} next={data.next_ops} />
        <TimersCard jobs={data.jobs} receivedAt={receivedAt} />
        <ResourcesCard data={data} />
        <CountsCard data={data} />
      </div>
      <ProgressCard />
    </div>
  );
}

/** "Ops 12 → 13: 2 requirements and 1 cost to go", or that the next level can be built now. */
function answer(data: Overview): string {
  const next = data.next_ops;
  if (!next) return `Ops ${data.ops}: no higher level in the game data`;
  const unmet = next.requirements.filter((r) => r.met === false).length;
  const short = next.costs.filter((c) => c.have < c.need).length;
  if (!unmet && !short) return `Ops ${data.ops} → ${next.level}: ready to upgrade`;
  const parts = [];
  if (unmet) parts.push(plural(unmet, 'requirement', 'requirements'));
  if (short) parts.push(plural(short, 'cost', 'costs'));
  return `Ops ${data.ops} → ${next.level}: ${parts.join(' and ')} to go`;
}

function NextLevelCard({ ops, next }: { ops: number; next: NextOps | null }) {
  return (
    <section class="panel ov-card ov-next" aria-labelledby="ov-next-title" data-testid="ov-next">
      <div class="ov-card-head">
        <h3 id="ov-next-title">{next ? `Next: Operations ${next.level}` : `Operations ${ops}`}</h3>
        {next && next.build_seconds !== null ? (
          <span class="muted num" title="Build time of the upgrade" data-testid="ov-build-time">
            build {formatDuration(next.build_seconds)}
          </span>
        ) : null}
        <a class="st-inline-link" href="#/station/path">
          Plan the Ops path
        </a>
      </div>
      {!next ? (
        <p class="muted">The game data knows no higher Operations level than yours.</p>
      ) : (
        <>
          <h4 class="ov-sub">Requirements</h4>
          {next.requirements.length ? (
            <ul class="st-chips" aria-label="Requirements">
              {next.requirements.map((r, i) => (
                <RequirementChip key={i} r={r} />
              ))}
            </ul>
          ) : (
            <p class="muted">No other building needs upgrading first.</p>
          )}
          <h4 class="ov-sub">Costs</h4>
          {next.costs.length ? (
            <ul class="st-costs" aria-label="Costs">
              {next.costs.map((c) => (
                <CostLine key={c.id} c={c} />
              ))}
            </ul>
          ) : (
            <p class="muted">This upgrade costs no resources.</p>
          )}
        </>
      )}
    </section>
  );
}

function Countdown({ job, receivedAt }: { job: Job; receivedAt: number }) {
  const now = useNow(1000);
  const left = Math.max(0, job.remaining - Math.floor((now - receivedAt) / 1000));
  return left > 0 ? (
    <span class="ov-left num" data-countdown title={`Ends ${formatDateTime(job.ends_at)}`}>
      {formatDuration(left)}
    </span>
  ) : (
    <span data-countdown="done">
      <Badge status="done">done</Badge>
    </span>
  );
}

function TimersCard({ jobs, receivedAt }: { jobs: Job[]; receivedAt: number }) {
  return (
    <section class="panel ov-card ov-timers" aria-labelledby="ov-timers-title" data-testid="ov-timers">
      <div class="ov-card-head">
        <h3 id="ov-timers-title">Timers</h3>
        <span class="muted num">{jobs.length ? plural(jobs.length, 'timer', 'timers') : ''}</span>
      </div>
      {jobs.length ? (
        <ul class="ov-jobs">
          {jobs.map((j, i) => (
            <li key={`${j.what}-${j.ends_at}-${i}`} class="ov-job" data-job={i}>
              <span class="ov-job-what">{j.what}</span>
              <Countdown job={j} receivedAt={receivedAt} />
            </li>
          ))}
        </ul>
      ) : (
        <p class="muted">No active timers. Start a building, research or ship upgrade in the game and it shows here.</p>
      )}
    </section>
  );
}

function ResourcesCard({ data }: { data: Overview }) {
  return (
    <section class="panel ov-card ov-resources" aria-labelledby="ov-res-title" data-testid="ov-resources">
      <div class="ov-card-head">
        <h3 id="ov-res-title">Key resources</h3>
      </div>
      {data.resources.length ? (
        <dl class="ov-tiles">
          {data.resources.map((r) => (
            <div class="ov-tile" key={r.name} data-resource={r.name}>
              <dt>{r.name}</dt>
              <dd class="num" title={formatNumber(r.amount)}>
                {formatShort(r.amount)}
              </dd>
            </div>
          ))}
        </dl>
      ) : (
        <p class="muted">Sync the game to see your resources.</p>
      )}
    </section>
  );
}

function CountsCard({ data }: { data: Overview }) {
  const c = data.counts;
  const m = data.mission_counts;
  const tiles: [string, number, string][] = [
    ['Officers', c.officers, '#/officers'],
    ['Ships', c.ships, '#/ships'],
    ['Buildings', c.buildings, '#/station'],
    ['Research', c.research, '#/research'],
  ];
  if (data.artifacts) tiles.push(['Artifacts', data.artifacts.owned, '#/artifacts']);
  return (
    <section class="panel ov-card ov-counts" aria-labelledby="ov-counts-title" data-testid="ov-counts">
      <div class="ov-card-head">
        <h3 id="ov-counts-title">Account</h3>
      </div>
      <div class="ov-tiles">
        {tiles.map(([label, n, href]) => (
          <a class="ov-tile ov-link" href={href} key={label} data-count={label.toLowerCase()}>
            <span class="ov-tile-label">{label}</span>
            <span class="ov-tile-value num">{formatNumber(n)}</span>
          </a>
        ))}
      </div>
      <h4 class="ov-sub">Missions</h4>
      <div class="ov-tiles">
        <a class="ov-tile ov-link" href="#/missions/all" data-count="missions-done">
          <span class="ov-tile-label">Done</span>
          <span class="ov-tile-value num">{formatNumber(c.missions_done)}</span>
        </a>
        <a class="ov-tile ov-link" href="#/missions/all" data-count="missions-active">
          <span class="ov-tile-label">In progress</span>
          <span class="ov-tile-value num">{formatNumber(c.missions_active)}</span>
        </a>
        <a class="ov-tile ov-link" href="#/missions/all" data-count="missions-now" title="Ready to accept, at any level">
          <span class="ov-tile-label">Available now</span>
          <span class="ov-tile-value num">{formatNumber(m.available ?? 0)}</span>
        </a>
      </div>
      <a class="btn ov-next-link" href="#/missions" data-testid="ov-whats-next">
        What's next →
      </a>
    </section>
  );
}
