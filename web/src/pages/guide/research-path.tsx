// The research path to a research: total time and what's short first, then every step in order
// (prerequisites first) with its days, costs and the buildings it waits on.
import { Badge } from '../../components/badge';
import { EmptyState, ErrorState, Skeleton } from '../../components/states';
import { GuideHead } from './head';
import { useGuide, type GuideViewProps, type PathRequest } from './context';
import { LockIcon, SearchIcon } from '../../components/icons';
import { formatDays, formatNumber, formatShort } from '../../lib/format';
import { useApi } from '../../lib/hooks';
import { isPath, type PathCost, type ResearchPath } from './types';

const capitalise = (t: string) => t.charAt(0).toUpperCase() + t.slice(1);

/** Short form with the exact number in the tooltip. */
const Amount = ({ n }: { n: number }) => (
  <span class="num" title={formatNumber(n)}>
    {formatShort(n)}
  </span>
);

function CostRow({ c }: { c: PathCost }) {
  const short = c.have < c.need;
  return (
    <tr class={short ? 'is-short' : undefined} data-cost={c.rid}>
      <td>{c.name}</td>
      <td class="num guide-amount" title={`It needs ${formatNumber(c.need)}; you have ${formatNumber(c.have)}`}>
        <Amount n={c.need} /> <span class="muted">· have</span> <Amount n={c.have} />
      </td>
      <td class="guide-cost-state">
        {short ? (
          <span class="guide-short" title={`${formatNumber(c.need - c.have)} more needed`}>
            ✕ short <Amount n={c.need - c.have} />
          </span>
        ) : (
          <span class="guide-enough">✓</span>
        )}
      </td>
    </tr>
  );
}

function PathBody({ path }: { path: ResearchPath }) {
  const guide = useGuide();
  // Short entries carry only a name; the steps' costs know its id.
  const ids = new Map<string, number>();
  for (const s of path.steps) for (const c of s.costs ?? []) if (!ids.has(c.name)) ids.set(c.name, c.rid);
  const blocked = path.steps.reduce((n, s) => n + (s.blocked_by?.length ? 1 : 0), 0);

  return (
    <>
      <p class="guide-answer" data-testid="path-answer">
        {path.steps.length ? (
          <>
            {capitalise(formatDays(path.days))} of research in {formatNumber(path.steps.length)}{' '}
            {path.steps.length === 1 ? 'step' : 'steps'}
            {path.short.length ? `; short on ${formatNumber(path.short.length)} ${path.short.length === 1 ? 'resource' : 'resources'}` : '; every cost covered'}
            {blocked ? `; ${formatNumber(blocked)} waiting on buildings` : ''}.
          </>
        ) : (
          'Nothing left to research on this path.'
        )}
      </p>

      {path.short.length ? (
        <section class="guide-section">
          <h3>Short</h3>
          <ul class="guide-shorts">
            {path.short.map((s) => {
              const rid = ids.get(s.name);
              return (
                <li key={s.name} class="guide-short-item" data-short={s.name}>
                  <div class="guide-short-head">
                    <Badge status="yellow">Short</Badge>
                    <strong>{s.name}</strong>
                    <span class="muted num">
                      <Amount n={s.have} /> of <Amount n={s.need} />
                    </span>
                    {guide && rid !== undefined ? (
                      <button
                        type="button"
                        class="btn btn-small guide-where"
                        data-where={rid}
                        onClick={() => guide.openHelp({ id: rid, need: s.need, name: s.name })}
                      >
                        Where to get it
                      </button>
                    ) : null}
                  </div>
                  {s.how ? <p class="guide-how">{s.how}</p> : s.how === null ? <p class="muted">No known source in the game data.</p> : null}
                </li>
              );
            })}
          </ul>
        </section>
      ) : null}

      {path.steps.length ? (
        <section class="guide-section">
          <h3>Steps</h3>
          <ol class="guide-steps">
            {path.steps.map((s, i) => (
              <li key={`${s.id}-${i}`} class="guide-step panel-inset" data-step={s.id}>
                <div class="guide-step-head">
                  <span class="guide-step-no">{i + 1}</span>
                  <strong class="guide-step-name">{s.name}</strong>
                  <span class="muted num">{formatDays(s.days)}</span>
                </div>
                {s.blocked_by?.length ? (
                  <ul class="guide-blocked">
                    {s.blocked_by.map((b) => (
                      <li key={b}>
                        <LockIcon size={12} /> needs {b}
                      </li>
                    ))}
                  </ul>
                ) : null}
                {s.costs?.length ? (
                  <table class="guide-costs">
                    <tbody>
                      {s.costs.map((c) => (
                        <CostRow key={c.rid} c={c} />
                      ))}
                    </tbody>
                  </table>
                ) : (
                  <p class="muted">No resource costs.</p>
                )}
              </li>
            ))}
          </ol>
        </section>
      ) : null}
    </>
  );
}

export function ResearchPathView({ req, onBack, onClose, active }: GuideViewProps<PathRequest>) {
  const id = req.id ?? null;
  const { data, error, loading, reload } = useApi<ResearchPath | Record<string, never>>(id !== null ? `/api/research_path?id=${id}` : null);
  // The fetched path (with help for what's short) wins over the one handed in.
  const fetched = data && isPath(data) ? data : null;
  const path = fetched ?? (req.data && isPath(req.data) ? req.data : null);
  const none = id !== null && !!data && !fetched;

  return (
    <div class="guide-view" data-testid="research-path" data-research-id={id ?? undefined}>
      <GuideHead
        title={path ? `Research path to ${path.target}` : 'Research path'}
        subtitle={path ? `${capitalise(formatDays(path.days))} in total` : null}
        onBack={onBack}
        onClose={onClose}
        active={active}
      />
      <div class="panel-body guide-body">
        {none ? (
          <EmptyState icon={<SearchIcon size={22} />} title="No such research" testId="path-empty">
            <p>The game data has no research with id {id}.</p>
          </EmptyState>
        ) : path ? (
          <PathBody path={path} />
        ) : error ? (
          <ErrorState error={error} onRetry={reload} />
        ) : loading || id !== null ? (
          <Skeleton rows={6} />
        ) : (
          <EmptyState icon={<SearchIcon size={22} />} title="No research path" testId="path-empty" />
        )}
      </div>
    </div>
  );
}
