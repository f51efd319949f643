// One research project in the detail panel: its standing and next level (requirements, costs with
// "Where to get it", time, power), the way to its research path, every level in a table, and the
// projects it unlocks (each opens here in turn).
import { Badge } from '../../components/badge';
import { DetailPanel } from '../../components/detail-panel';
import { ErrorState, Skeleton } from '../../components/states';
import { formatDuration, formatNumber } from '../../lib/format';
import { useApi } from '../../lib/hooks';
import { useGuide } from '../guide/context';
import { Amount, Countdown, CostLine, PowerGain, StateChip } from './parts';
import { describe, shortCosts, type Requirement, type ResearchNode, type ResearchProject } from './types';

const MET_GLYPH = (r: Requirement) => (r.met === true ? '✓' : r.met === false ? '✕' : '?');
const MET_WORD = (r: Requirement) => (r.met === true ? 'met' : r.met === false ? 'not met' : 'not known');

function Requirements({ list }: { list: Requirement[] }) {
  if (!list.length) return <p class="muted">No requirements.</p>;
  return (
    <ul class="rs-reqs">
      {list.map((r, i) => (
        <li key={i} class={`rs-req rs-req-${r.met === true ? 'met' : r.met === false ? 'unmet' : 'unknown'}`}>
          <span aria-label={MET_WORD(r)} title={MET_WORD(r)}>
            {MET_GLYPH(r)}
          </span>{' '}
          {r.name} {formatNumber(r.need)}
          {r.have !== null ? <span class="muted"> (you have {formatNumber(r.have)})</span> : <span class="muted"> (Quenlow can't check this one)</span>}
        </li>
      ))}
    </ul>
  );
}

function LevelsTable({ project }: { project: ResearchProject }) {
  if (!project.levels.length) return <p class="muted">The game data has no level list for this project.</p>;
  return (
    // Scrolls on its own: focusable and named, so the keyboard can scroll it too. Left and right
    // scroll it here rather than switch the page's tab.
    <div
      class="rs-levels-wrap"
      tabIndex={0}
      role="region"
      aria-label={`Levels of ${project.name}`}
      onKeyDown={(e) => {
        if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') e.stopPropagation();
      }}
    >
      <table class="rs-levels" data-testid="research-levels">
        <thead>
          <tr>
            <th scope="col">Level</th>
            <th scope="col">Effect</th>
            <th scope="col">Time</th>
            <th scope="col">Power</th>
            <th scope="col">Costs</th>
            <th scope="col">Needs</th>
          </tr>
        </thead>
        <tbody>
          {project.levels.map((l) => {
            const unmet = l.requirements.filter((r) => r.met === false);
            return (
              <tr key={l.level} class={l.done ? 'is-done' : l.level === project.level + 1 ? 'is-next' : undefined} data-level={l.level}>
                <td class="num">
                  {l.done ? <span aria-label="done">✓ </span> : null}
                  {l.level}
                </td>
                <td>{l.value ?? '—'}</td>
                <td class="num rs-level-time">{formatDuration(l.seconds)}</td>
                <td class="num">+{formatNumber(l.power)}</td>
                <td>
                  {l.costs.length
                    ? l.costs.map((c, i) => (
                        <span key={c.id} class={!l.done && c.have < c.need ? 'rs-short' : undefined}>
                          {i ? ', ' : ''}
                          {c.name} <Amount n={c.need} />
                        </span>
                      ))
                    : '—'}
                </td>
                <td>{l.done ? '' : unmet.length ? unmet.map((r) => `${r.name} ${r.need}`).join(', ') : 'nothing else'}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

export function ProjectPanel({
  id,
  node,
  since,
  onOpen,
  onClose,
}: {
  id: number;
  /** The project's row of the research view (what it needs next), when the page holds it. */
  node: ResearchNode | null;
  since: number;
  onOpen: (id: number) => void;
  onClose: () => void;
}) {
  const guide = useGuide();
  const { data, error, reload } = useApi<ResearchProject>(`/api/research/${id}`);
  const p = data && data.id === id ? data : null;
  const name = node?.name ?? p?.name;
  const next = node?.next;
  const short = shortCosts(next?.costs);
  return (
    <DetailPanel
      title={name ?? (error ? 'Research' : 'Loading…')}
      subtitle={node ? `${node.tree} · level ${node.level} of ${node.max} · #${node.id}` : null}
      onClose={onClose}
    >
      <div class="rs-detail" data-research-id={id}>
        {node ? (
          <>
            <div class="rs-detail-badges">
              <StateChip state={node.state} />
              {node.state === 'in_progress' && node.remaining !== undefined ? <Countdown remaining={node.remaining} since={since} /> : null}
            </div>
            {node.desc ? <p class="rs-desc">{describe(node.desc, node.value_next ?? node.value_now)}</p> : null}
            {node.value_now || node.value_next ? (
              <p class="rs-effect">
                Effect: <strong>{node.value_now ?? 'none yet'}</strong>
                {node.value_next ? (
                  <>
                    {' '}
                    → <strong>{node.value_next}</strong> at level {node.level + 1}
                  </>
                ) : null}
              </p>
            ) : null}
            {next ? (
              <section class="rs-section" data-section="next">
                <h3>Level {next.level}</h3>
                <p class="rs-next-facts">
                  <span>{formatDuration(next.seconds)} of research</span> · <PowerGain power={next.power} perHour={next.power_per_hour} />
                </p>
                <h4>Requirements</h4>
                <Requirements list={next.requirements} />
                <h4>Costs</h4>
                {next.costs.length ? (
                  <ul class="rs-costs">
                    {next.costs.map((c) => (
                      <li key={c.id}>
                        <CostLine cost={c} />
                      </li>
                    ))}
                  </ul>
                ) : (
                  <p class="muted">No resource costs.</p>
                )}
                {short.length ? (
                  <p class="muted">
                    Short of {short.length === 1 ? short[0].name : `${formatNumber(short.length)} resources`}: “Where to get it” says where each comes from.
                  </p>
                ) : null}
              </section>
            ) : node.state === 'maxed' ? (
              <p>
                <Badge status="done">Maxed</Badge> Every level is researched.
              </p>
            ) : node.state === 'unknown' ? (
              <p class="muted">The game data doesn't describe the next level of this project yet.</p>
            ) : null}
            {guide && node.state !== 'maxed' ? (
              <p>
                <button type="button" class="btn btn-small" data-open-path onClick={() => guide.openPath({ id })}>
                  Research path to the next level
                </button>
              </p>
            ) : null}
          </>
        ) : null}

        {error && !p ? (
          <ErrorState error={error.status === 404 ? { ...error, message: `The game data has no research with id ${id}.` } : error} onRetry={error.status === 404 ? undefined : reload} />
        ) : !p ? (
          <Skeleton rows={6} />
        ) : (
          <>
            <section class="rs-section" data-section="levels">
              <h3>Levels</h3>
              <LevelsTable project={p} />
            </section>
            <section class="rs-section" data-section="unlocks">
              <h3>Unlocks</h3>
              {p.unlocks.length ? (
                <ul class="rs-unlocks">
                  {p.unlocks.map((u) => (
                    <li key={u.id}>
                      <button type="button" class="ms-link" data-research-link={u.id} onClick={() => onOpen(u.id)}>
                        {u.name}
                      </button>{' '}
                      <span class="muted">
                        {u.tree ? `${u.tree} · ` : ''}its level {u.at} needs level {u.needs} of this
                      </span>
                    </li>
                  ))}
                </ul>
              ) : (
                <p class="muted">No other research needs this project.</p>
              )}
            </section>
          </>
        )}
      </div>
    </DetailPanel>
  );
}
