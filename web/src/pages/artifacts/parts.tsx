// Pieces the artifact views and the detail panel share: the state badge, a requirement chip, a cost
// with its shortfall, shard progress and the name that opens an artifact's panel.
import { Badge } from '../../components/badge';
import { formatNumber, formatShort } from '../../lib/format';
import { Shortfall } from '../station/parts';
import { STATE_BADGE, STATE_WORD, type Artifact, type ArtifactState, type Cost, type Requirement } from './types';

export const plural = (n: number, one: string, many: string) => `${formatNumber(n)} ${n === 1 ? one : many}`;

export function StateBadge({ state, action }: { state: ArtifactState; action?: string }) {
  // "Ready" alone doesn't say whether the artifact is restored or upgraded: the action does.
  const word = state === 'ready' && action ? `Ready to ${action.toLowerCase()}` : STATE_WORD[state];
  return <Badge status={STATE_BADGE[state]}>{word}</Badge>;
}

/** Short form with the exact number in the tooltip. */
export const Amount = ({ n }: { n: number }) => (
  <span class="num" title={formatNumber(n)}>
    {formatShort(n)}
  </span>
);

/** What a requirement asks for, in words. */
export function requirementText(r: Requirement): string {
  const need = r.need === null ? '' : formatNumber(r.need);
  if (r.kind === 'artifacts') return need ? `${r.name}: ${need}` : r.name;
  if (r.kind === 'research') return need ? `${r.name} level ${need}` : r.name;
  return need ? `${r.name} ${need}` : r.name;
}

export function RequirementChip({ r }: { r: Requirement }) {
  const tone = r.met === true ? 'met' : r.met === false ? 'unmet' : 'unknown';
  const glyph = r.met === true ? '✓' : r.met === false ? '✕' : '?';
  return (
    <li
      class={`st-chip st-chip-${tone}`}
      data-met={String(r.met)}
      title={r.met === null ? 'The synced data can’t tell whether this is met' : r.met ? 'Met' : 'Not met yet'}
    >
      <span aria-hidden="true">{glyph}</span> {requirementText(r)}
      {r.met === false && r.have !== null ? ` (have ${formatNumber(r.have)})` : ''}
      <span class="visually-hidden">{r.met === true ? ' met' : r.met === false ? ' not met' : ' not checked'}</span>
    </li>
  );
}

export function Requirements({ list, label = 'Requirements' }: { list: Requirement[]; label?: string }) {
  if (!list.length) return null;
  return (
    <ul class="st-chips af-reqs" aria-label={label}>
      {list.map((r, i) => (
        <RequirementChip key={i} r={r} />
      ))}
    </ul>
  );
}

/** One cost: name, need, have, and the shortfall with the way to where it comes from. */
export function CostItem({ c, help = true }: { c: Cost; help?: boolean }) {
  const short = c.have < c.need;
  return (
    <span class={`af-cost${short ? ' is-short' : ''}`} data-cost={c.id}>
      <span class="af-cost-name">{c.name}</span> <Amount n={c.need} />{' '}
      <span class="muted num" title={`You have ${formatNumber(c.have)}`}>
        · have {formatShort(c.have)}
      </span>
      {short ? (
        help ? (
          <>
            {' '}
            <Shortfall id={c.id} name={c.name} need={c.need} have={c.have} />
          </>
        ) : (
          <span class="st-short num" title={`${formatNumber(c.need - c.have)} more needed`}>
            {' '}
            short {formatShort(c.need - c.have)}
          </span>
        )
      ) : (
        <span class="af-ok">
          {' '}
          ✓<span class="visually-hidden"> enough</span>
        </span>
      )}
    </span>
  );
}

export function CostList({ costs, help = true }: { costs: Cost[]; help?: boolean }) {
  if (!costs.length) return <p class="muted">No costs.</p>;
  return (
    <ul class="af-costs">
      {costs.map((c) => (
        <li key={c.id}>
          <CostItem c={c} help={help} />
        </li>
      ))}
    </ul>
  );
}

/** "12 / 30" shards over a thin bar; just the count when the next level takes none of them. */
export function ShardProgress({ have, need }: { have: number; need: number | null }) {
  if (need === null) return <span class="num">{formatNumber(have)}</span>;
  const share = need > 0 ? Math.min(1, have / need) : 1;
  return (
    <span class={`af-shards${share >= 1 ? ' is-full' : ''}`} title={`${formatNumber(have)} of the ${formatNumber(need)} shards the next level takes`}>
      <span class="num">
        {formatShort(have)} <span class="muted">/ {formatShort(need)}</span>
      </span>
      <span class="af-bar" aria-hidden="true">
        <span style={{ width: `${Math.round(share * 100)}%` }} />
      </span>
    </span>
  );
}

/** The small chips of an artifact: what it helps with and the ship types it names. */
export function Tags({ a }: { a: Pick<Artifact, 'categories' | 'ships'> }) {
  if (!a.categories.length && !a.ships.length) return null;
  return (
    <span class="af-tags">
      {a.categories.map((c) => (
        <span class="af-tag" key={c}>
          {c}
        </span>
      ))}
      {a.ships.map((s) => (
        <span class="af-tag af-tag-ship" key={s}>
          {s}
        </span>
      ))}
    </span>
  );
}

/** A name that opens the artifact's panel. */
export const ArtifactLink = ({ id, name, onOpen }: { id: number; name: string; onOpen: (id: number) => void }) => (
  <button type="button" class="link-btn af-link" data-artifact-link={id} onClick={() => onOpen(id)}>
    {name}
  </button>
);

/** "Level 3 of 12", or "Not restored" at level 0. */
export const levelWords = (a: { level: number; max: number }) => (a.level ? `Level ${a.level} of ${a.max}` : `Not restored · ${a.max} levels`);
