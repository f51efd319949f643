// One research tree: its progress and its projects, as rows (the most useful first) or, on wide
// windows when asked, in the tree's own grid by row and column.
import { useState } from 'preact/hooks';
import { formatDuration, formatNumber } from '../../lib/format';
import { Countdown, CostLine, PowerGain, StateChip } from './parts';
import { shortCosts, STATE_WORD, type ResearchNode, type TreeSummary } from './types';

const FIRST_ROWS = 8;

function NodeRow({ n, since, onOpen, selected }: { n: ResearchNode; since: number; onOpen: (id: number) => void; selected: boolean }) {
  const next = n.next;
  const short = shortCosts(next?.costs);
  // The costs that stand in the way first; the rest only when nothing is short.
  const costs = next ? (short.length ? short : next.costs).slice(0, 2) : [];
  const unmet = next?.requirements.filter((r) => r.met === false) ?? [];
  return (
    <li
      class={`rs-row${selected ? ' is-selected' : ''}`}
      data-node={n.id}
      data-state={n.state}
      tabIndex={0}
      onClick={() => onOpen(n.id)}
      onKeyDown={(e) => {
        if (e.key === 'Enter' || e.key === ' ') {
          e.preventDefault();
          onOpen(n.id);
        }
      }}
    >
      <span class="rs-cell-state">
        <StateChip state={n.state} />
      </span>
      <span class="rs-cell-name">
        <span class="rs-name">{n.name}</span>
        {n.value_now || n.value_next ? (
          <span class="rs-value muted">
            {n.value_now ?? '—'}
            {n.value_next ? ` → ${n.value_next}` : ''}
          </span>
        ) : null}
      </span>
      <span class="rs-cell-level num" title={`Level ${n.level} of ${n.max}`}>
        {n.level}/{n.max}
      </span>
      <span class="rs-cell-cost">
        {n.state === 'in_progress' && n.remaining !== undefined ? <Countdown remaining={n.remaining} since={since} /> : null}
        {unmet.length ? (
          <span class="rs-needs">needs {unmet.map((r) => `${r.name} ${r.need}`).join(', ')}</span>
        ) : (
          costs.map((c) => <CostLine key={c.id} cost={c} compact />)
        )}
        {next && !next.costs.length && !unmet.length ? <span class="muted">no costs</span> : null}
      </span>
      <span class="rs-cell-time num">{next ? formatDuration(next.seconds) : ''}</span>
      <span class="rs-cell-power">{next ? <PowerGain power={next.power} perHour={next.power_per_hour} /> : ''}</span>
    </li>
  );
}

function Grid({ nodes, matches, onOpen, selected }: { nodes: ResearchNode[]; matches: Set<number> | null; onOpen: (id: number) => void; selected: number | null }) {
  return (
    <div class="rs-grid" role="group" aria-label="Research grid">
      {nodes.map((n) => (
        <button
          type="button"
          key={n.id}
          class={`rs-grid-cell rs-st-${n.state}${matches && !matches.has(n.id) ? ' is-dim' : ''}${selected === n.id ? ' is-selected' : ''}`}
          style={{ gridRow: (n.row ?? 0) + 1, gridColumn: (n.col ?? 0) + 1 }}
          data-node={n.id}
          title={`${n.name}: ${STATE_WORD[n.state]}, level ${n.level} of ${n.max}`}
          onClick={() => onOpen(n.id)}
        >
          <span class="rs-grid-name">{n.name}</span>
          <span class="rs-grid-meta">
            <span class="num">
              {n.level}/{n.max}
            </span>{' '}
            <span class="rs-grid-state">{STATE_WORD[n.state]}</span>
          </span>
        </button>
      ))}
    </div>
  );
}

export function TreeSection({
  tree,
  nodes,
  all,
  filtering,
  wide,
  since,
  selected,
  onOpen,
}: {
  tree: TreeSummary;
  /** The tree's projects that match the filter, in the view's order. */
  nodes: ResearchNode[];
  /** Every project of the tree, for the grid. */
  all: ResearchNode[];
  filtering: boolean;
  wide: boolean;
  since: number;
  selected: number | null;
  onOpen: (id: number) => void;
}) {
  const [expanded, setExpanded] = useState(false);
  const [grid, setGrid] = useState(false);
  const share = tree.max_levels > 0 ? tree.levels / tree.max_levels : 0;
  const shown = expanded ? nodes : nodes.slice(0, FIRST_ROWS);
  const id = `rs-tree-${tree.tree.replace(/[^A-Za-z0-9]+/g, '-')}`;
  const gridOn = grid && wide;
  return (
    <section class="rs-tree panel" aria-labelledby={id} data-tree={tree.tree}>
      <header class="rs-tree-head">
        <div class="rs-tree-title">
          <h3 id={id}>{tree.tree}</h3>
          {tree.type !== 'Main' ? <span class="rs-tree-type">{tree.type}</span> : null}
        </div>
        <div class="rs-tree-progress" title={`${formatNumber(tree.levels)} of ${formatNumber(tree.max_levels)} levels`}>
          <div class="bar" role="progressbar" aria-label={`${tree.tree} progress`} aria-valuemin={0} aria-valuemax={tree.max_levels} aria-valuenow={tree.levels}>
            <div class="bar-fill" style={{ width: `${Math.round(share * 1000) / 10}%` }} />
          </div>
          <span class="num muted">{Math.floor(share * 100)}%</span>
        </div>
        <p class="rs-tree-facts muted">
          {formatNumber(tree.started)} of {formatNumber(tree.nodes)} started · <strong class="rs-ready-count">{formatNumber(tree.ready)} ready</strong>
          {filtering ? ` · ${formatNumber(nodes.length)} ${nodes.length === 1 ? 'match' : 'matches'}` : ''}
        </p>
        {wide ? (
          <button type="button" class="btn btn-small rs-grid-toggle" aria-pressed={grid} onClick={() => setGrid((g) => !g)}>
            {grid ? 'Show as list' : 'Show as grid'}
          </button>
        ) : null}
      </header>
      {gridOn ? (
        <Grid nodes={all} matches={filtering ? new Set(nodes.map((n) => n.id)) : null} onOpen={onOpen} selected={selected} />
      ) : (
        <>
          <ul class="rs-rows" aria-label={`${tree.tree} projects`}>
            {shown.map((n) => (
              <NodeRow key={n.id} n={n} since={since} onOpen={onOpen} selected={selected === n.id} />
            ))}
          </ul>
          {nodes.length > FIRST_ROWS ? (
            <button type="button" class="link-btn rs-more" onClick={() => setExpanded((x) => !x)} aria-expanded={expanded}>
              {expanded ? 'Show fewer' : `Show all ${formatNumber(nodes.length)} ${filtering ? 'matches' : 'projects'}`}
            </button>
          ) : null}
        </>
      )}
    </section>
  );
}
