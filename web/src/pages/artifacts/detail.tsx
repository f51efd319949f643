// One artifact in the detail panel: where it stands, its effect now, next and at the top level, its
// shards and where they come from, the next level's requirements and costs, what is left to the top
// level, and every level in a table.
import { DetailPanel } from '../../components/detail-panel';
import { EmptyState, ErrorState, Skeleton } from '../../components/states';
import { formatNumber } from '../../lib/format';
import { useApi } from '../../lib/hooks';
import { describe } from '../research/types';
import { Amount, CostList, levelWords, plural, requirementText, Requirements, ShardProgress, StateBadge, Tags } from './parts';
import { shardNeed, type Artifact, type ArtifactDetail, type LevelRow, type Requirement } from './types';

const MET_WORD = (r: Requirement) => (r.met === true ? 'met' : r.met === false ? 'not met' : 'not known');
const MET_GLYPH = (r: Requirement) => (r.met === true ? '✓' : r.met === false ? '✕' : '?');

function LevelReqs({ reqs }: { reqs: Requirement[] }) {
  if (!reqs.length) return <span class="muted">—</span>;
  return (
    <>
      {reqs.map((r, i) => (
        <span key={i} class={`af-level-req is-${r.met === true ? 'met' : r.met === false ? 'unmet' : 'unknown'}`} data-met={String(r.met)}>
          {i ? ', ' : ''}
          <span title={MET_WORD(r)} aria-hidden="true">
            {MET_GLYPH(r)}
          </span>
          <span class="visually-hidden">{MET_WORD(r)}: </span> {requirementText(r)}
        </span>
      ))}
    </>
  );
}

function LevelsTable({ a }: { a: ArtifactDetail }) {
  if (!a.levels.length) return <p class="muted">The game data has no level list for this artifact.</p>;
  return (
    // Scrolls on its own: focusable and named, so the keyboard can scroll it too; left and right scroll
    // it rather than switch the page's tab.
    <div
      class="af-levels-wrap"
      tabIndex={0}
      role="region"
      aria-label={`Levels of ${a.name}`}
      onKeyDown={(e) => {
        if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') e.stopPropagation();
      }}
    >
      <table class="af-levels" data-testid="artifact-levels">
        <thead>
          <tr>
            <th scope="col">Level</th>
            <th scope="col">Effect</th>
            <th scope="col">Power</th>
            <th scope="col">Costs</th>
            <th scope="col">Needs</th>
          </tr>
        </thead>
        <tbody>
          {a.levels.map((l: LevelRow) => {
            const done = l.level <= a.level;
            return (
              <tr key={l.level} class={done ? 'is-done' : l.level === a.level + 1 ? 'is-next' : undefined} data-level={l.level}>
                <td class="num">
                  {done ? <span aria-label="done">✓ </span> : null}
                  {l.level}
                </td>
                <td>{l.value ?? '—'}</td>
                <td class="num">+{formatNumber(l.power)}</td>
                <td>
                  {l.costs.length
                    ? l.costs.map((c, i) => (
                        <span key={c.id}>
                          {i ? ', ' : ''}
                          {c.name} <Amount n={c.need} />
                        </span>
                      ))
                    : '—'}
                </td>
                <td>
                  <LevelReqs reqs={l.reqs} />
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

function ToMax({ a }: { a: Artifact }) {
  if (!a.to_max.length) return <p class="muted">{a.next ? 'The remaining levels cost nothing.' : 'Nothing left: the artifact is at its top level.'}</p>;
  return (
    <table class="af-tomax" data-testid="artifact-to-max">
      <thead>
        <tr>
          <th scope="col">Resource</th>
          <th scope="col">Needed</th>
          <th scope="col">Have</th>
          <th scope="col">Still to get</th>
        </tr>
      </thead>
      <tbody>
        {a.to_max.map((c) => (
          <tr key={c.id} data-resource={c.id}>
            <td>{c.name}</td>
            <td class="num">{formatNumber(c.need)}</td>
            <td class="num">{formatNumber(c.have)}</td>
            <td class={`num${c.have < c.need ? ' af-short' : ' af-ok'}`}>{c.have < c.need ? formatNumber(c.need - c.have) : '✓ enough'}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function Effect({ a }: { a: Artifact }) {
  if (!a.value_now && !a.value_next && !a.value_max) return null;
  return (
    <p class="af-effect" data-effect>
      Effect: <strong>{a.value_now ?? 'none yet'}</strong>
      {a.value_next ? (
        <>
          {' '}
          → <strong>{a.value_next}</strong> at level {a.level + 1}
        </>
      ) : null}
      {a.value_max && a.next && a.level + 1 < a.max ? (
        <span class="muted">
          {' '}
          · {a.value_max} at level {a.max}
        </span>
      ) : null}
    </p>
  );
}

function Body({ a, full }: { a: Artifact; full: ArtifactDetail | null }) {
  const need = shardNeed(a);
  return (
    <>
      <p class="af-detail-badges">
        <StateBadge state={a.state} action={a.next?.action} />
        <span class="num">{levelWords(a)}</span>
        <Tags a={a} />
      </p>
      {a.desc ? <p class="af-desc">{describe(a.desc, a.value_now ?? a.value_next ?? a.value_max)}</p> : null}
      <Effect a={a} />
      <p class="muted num">
        Power {formatNumber(a.power)} of {formatNumber(a.power_max)}
        {a.ops ? ` · unlocks at Operations ${a.ops}` : ''}
      </p>

      {a.shard.id !== null ? (
        <section class="af-section" data-section="shard">
          <h3>{a.shard.name || 'Shards'}</h3>
          <p class="af-shard-line">
            <ShardProgress have={a.shard.have} need={need} />
            <span class="muted">{need === null ? 'shards on hand' : `for ${a.next?.action === 'Restore' ? 'restoring it' : `level ${a.next?.level}`}`}</span>
          </p>
          {a.shard.how ? <p class="af-how">{a.shard.how}</p> : null}
        </section>
      ) : null}

      <section class="af-section" data-section="next">
        {a.next ? (
          <>
            <h3>{a.next.action === 'Restore' ? 'Restore' : `Level ${a.next.level}`}</h3>
            <p class="muted num">+{formatNumber(a.next.power)} power</p>
            <Requirements list={a.next.reqs} />
            <CostList costs={a.next.costs} />
          </>
        ) : (
          <>
            <h3>Top level</h3>
            <p>Every level of this artifact is done.</p>
          </>
        )}
      </section>

      <section class="af-section" data-section="to-max">
        <h3>To the top level{a.next ? ` (${plural(a.max - a.level, 'level', 'levels')} to go)` : ''}</h3>
        <ToMax a={a} />
      </section>

      <section class="af-section" data-section="levels">
        <h3>Levels</h3>
        {full ? <LevelsTable a={full} /> : <Skeleton rows={4} />}
      </section>
    </>
  );
}

export function ArtifactPanel({ id, row, onClose }: { id: number; row: Artifact | null; onClose: () => void }) {
  const { data, error, reload } = useApi<ArtifactDetail>(`/api/artifacts?id=${id}`);
  const full = data && data.id === id ? data : null;
  const a: Artifact | null = full ?? row;
  if (error && !full && error.status === 404)
    return (
      <DetailPanel title="Artifact" onClose={onClose}>
        <EmptyState title="No such artifact" testId="artifact-missing">
          <p>The game data has no artifact with the number {id}.</p>
        </EmptyState>
      </DetailPanel>
    );
  return (
    <DetailPanel title={a?.name ?? (error ? 'Artifact' : 'Loading…')} subtitle={a ? [a.rarity, a.kind, a.released ? null : 'not released yet'].filter(Boolean).join(' · ') : null} onClose={onClose}>
      <div class="af-detail" data-artifact-id={id}>
        {a ? <Body a={a} full={full} /> : error ? null : <Skeleton rows={6} />}
        {error && !full ? <ErrorState error={error} onRetry={reload} /> : null}
      </div>
    </DetailPanel>
  );
}
