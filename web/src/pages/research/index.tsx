// The Research page. It opens on the answer (what can start now) and the suggested projects with
// why, then every tree with its progress and projects; a filter narrows all trees as you type, and
// a project opens in the detail panel with its levels and what it unlocks.
import { FilterBox } from '../../components/filter-box';
import { useEffect, useMemo, useState } from 'preact/hooks';
import { Badge } from '../../components/badge';
import { EmptyState, ErrorState, Skeleton } from '../../components/states';
import { SearchIcon } from '../../components/icons';
import { formatDuration, formatNumber } from '../../lib/format';
import { useOpenDetail } from '../../lib/route';
import { useApi, useRevealed } from '../../lib/hooks';
import { ProjectPanel } from './detail';
import { PowerGain } from './parts';
import { TreeSection } from './tree';
import { plain, STATE_BADGE, STATE_ORDER, STATE_WORD, type ResearchNode, type ResearchState, type ResearchView } from './types';

const WIDE = '(min-width: 1200px)';

/** How many trees the first paint shows. */
const FIRST_TREES = 3;

function useWide(): boolean {
  const [wide, setWide] = useState(() => typeof matchMedia !== 'undefined' && matchMedia(WIDE).matches);
  useEffect(() => {
    const mq = matchMedia(WIDE);
    const on = () => setWide(mq.matches);
    mq.addEventListener('change', on);
    return () => mq.removeEventListener('change', on);
  }, []);
  return wide;
}

/** Why a project is suggested, in words. */
function why(n: ResearchNode): string {
  const next = n.next!;
  const parts: string[] = [];
  parts.push(next.power_per_hour === null ? 'instant' : `${formatNumber(next.power_per_hour)} power an hour`);
  if (n.priority > 0) parts.push(`${n.tree} research counts ×${formatNumber(1 + 0.5 * n.priority)}`);
  parts.push(next.costs.length ? 'you can pay for it now' : 'costs nothing');
  return parts.join(' · ');
}

function Suggestions({ nodes, onOpen }: { nodes: ResearchNode[]; onOpen: (id: number) => void }) {
  if (!nodes.length)
    return (
      <p class="rs-suggest-none muted" data-testid="research-no-suggestions">
        Nothing in the main trees can start right now: the lists below say what each project waits on.
      </p>
    );
  return (
    <section class="rs-suggest" aria-labelledby="rs-suggest-title">
      <h2 id="rs-suggest-title" class="rs-section-title">
        Suggested next
      </h2>
      <ol class="rs-suggest-list" data-testid="research-suggestions">
        {nodes.map((n, i) => (
          <li key={n.id} class="rs-suggest-item panel-inset" data-suggested={n.id}>
            <span class="rs-suggest-no num">{i + 1}</span>
            <div class="rs-suggest-main">
              <button type="button" class="link-btn rs-suggest-name" onClick={() => onOpen(n.id)}>
                {n.name} <span class="muted">to level {n.next!.level}</span>
              </button>
              <span class="rs-suggest-why" data-why>
                {why(n)}
              </span>
            </div>
            <span class="rs-suggest-tree muted">{n.tree}</span>
            <span class="rs-suggest-time num">{formatDuration(n.next!.seconds)}</span>
            <PowerGain power={n.next!.power} perHour={n.next!.power_per_hour} />
          </li>
        ))}
      </ol>
    </section>
  );
}

export function ResearchPage() {
  const { data, error, loading, reload, receivedAt: since } = useApi<ResearchView>('/api/research');
  const [query, setQuery] = useState('');
  const [state, setState] = useState<ResearchState | ''>('');
  const [selected, open, close] = useOpenDetail();
  const wide = useWide();
  // The trees at the top paint first; the rest follow a frame later.
  const revealed = useRevealed(data?.trees.length ?? 0, FIRST_TREES);

  const nodes = data?.nodes ?? [];
  const byId = useMemo(() => new Map(nodes.map((n) => [n.id, n])), [nodes]);
  const haystacks = useMemo(
    () => new Map(nodes.map((n) => [n.id, `${n.name}\u0001${n.tree}\u0001${plain(n.desc)}\u0001${STATE_WORD[n.state]}\u0001${n.value_next ?? ''}`.toLowerCase()])),
    [nodes],
  );
  const filtering = query.trim() !== '' || state !== '';
  const byTree = useMemo(() => {
    const words = query.toLowerCase().split(/\s+/).filter(Boolean);
    const all = new Map<string, ResearchNode[]>();
    const matching = new Map<string, ResearchNode[]>();
    for (const n of nodes) {
      (all.get(n.tree) ?? all.set(n.tree, []).get(n.tree)!).push(n);
      const hay = haystacks.get(n.id)!;
      if ((state && n.state !== state) || !words.every((w) => hay.includes(w))) continue;
      (matching.get(n.tree) ?? matching.set(n.tree, []).get(n.tree)!).push(n);
    }
    return { all, matching };
  }, [nodes, haystacks, query, state]);

  if (loading && !data) return <Skeleton rows={10} />;
  if (error && !data) return <ErrorState error={error} onRetry={reload} />;
  if (!data) return null;

  const counts = data.counts;
  const ready = counts.ready ?? 0;
  const running = counts.in_progress ?? 0;
  const suggested = data.recommended.map((id) => byId.get(id)).filter((n): n is ResearchNode => !!n && !!n.next);
  const levels = data.trees.reduce((s, t) => s + t.levels, 0);
  const maxLevels = data.trees.reduce((s, t) => s + t.max_levels, 0);
  const shownTrees = data.trees.filter((t) => !filtering || (byTree.matching.get(t.tree)?.length ?? 0) > 0);
  const treesNow = shownTrees.slice(0, revealed);

  return (
    <div class="research-page">
      <header class="rs-answer">
        <h2 data-testid="research-answer">
          {formatNumber(ready)} ready to start{running ? `, ${formatNumber(running)} researching` : ''}
        </h2>
        <p class="muted">
          Ops {data.ops} · {formatNumber(levels)} of {formatNumber(maxLevels)} levels researched in {formatNumber(data.trees.length)} trees ·{' '}
          {formatNumber(nodes.length)} projects
        </p>
        <div class="rs-counts" role="group" aria-label="Projects by state">
          {STATE_ORDER.filter((s) => counts[s]).map((s) => (
            <button
              type="button"
              class={`ms-chip${state === s ? ' is-on' : ''}`}
              aria-pressed={state === s}
              data-count-state={s}
              onClick={() => setState(state === s ? '' : s)}
            >
              <Badge status={STATE_BADGE[s]}>{STATE_WORD[s]}</Badge>
              <span class="num">{formatNumber(counts[s] ?? 0)}</span>
            </button>
          ))}
        </div>
      </header>

      <Suggestions nodes={suggested} onOpen={open} />

      <div class="rs-toolbar">
        <FilterBox value={query} onChange={setQuery} label="Filter research" placeholder="Search research, trees and effects" extraClass="rs-filter" hint={false} />
        {filtering ? (
          <span class="muted num" aria-live="polite" data-testid="research-matches">
            {formatNumber(shownTrees.reduce((s, t) => s + (byTree.matching.get(t.tree)?.length ?? 0), 0))} of {formatNumber(nodes.length)} projects
          </span>
        ) : null}
      </div>

      {shownTrees.length ? (
        <div class="rs-trees">
          {treesNow.map((t) => (
            <TreeSection
              key={t.tree}
              tree={t}
              nodes={byTree.matching.get(t.tree) ?? []}
              all={byTree.all.get(t.tree) ?? []}
              filtering={filtering}
              wide={wide}
              since={since}
              selected={selected}
              onOpen={open}
            />
          ))}
        </div>
      ) : (
        <EmptyState icon={<SearchIcon size={22} />} title={nodes.length ? 'No research matches' : 'The game data lists no research'} testId="research-empty">
          {nodes.length ? <p>Nothing matches “{query}”{state ? ` among ${STATE_WORD[state].toLowerCase()} projects` : ''}.</p> : null}
        </EmptyState>
      )}

      {selected !== null ? <ProjectPanel id={selected} node={byId.get(selected) ?? null} since={since} onOpen={open} onClose={close} /> : null}
    </div>
  );
}
