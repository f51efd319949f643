// Completion: how much of what this account can still finish is done, a bar per bucket, then every
// mission that is not done, bucket by bucket and storyline by storyline, each with its reason and the
// mission to do first. Names and blockers open the mission panel.
import { FilterBox } from '../../components/filter-box';
import { useMemo, useState } from 'preact/hooks';
import { Badge, type Status } from '../../components/badge';
import { ErrorState, Skeleton } from '../../components/states';
import { formatNumber } from '../../lib/format';
import { useApi } from '../../lib/hooks';
import type { Completion, CompletionBucket, CompletionGroup, CompletionRow, ListedBucket } from './types';

/** The listed buckets, in order of preference. */
const ORDER: ListedBucket[] = ['now', 'later', 'needs_earlier', 'unknown', 'gone'];
const BARS: CompletionBucket[] = ['done', ...ORDER, 'duplicate'];
/** How many missions a bucket shows before "Show all". */
const FIRST = 40;

const BUCKET: Record<CompletionBucket, { title: string; hint: string; empty: string; badge: Status; counts: boolean }> = {
  done: { title: 'Done', hint: '', empty: '', badge: 'done', counts: true },
  now: {
    title: 'In your log or at your level',
    hint: 'In your mission log, or ready to accept at or below your Ops level.',
    empty: 'Nothing to pick up right now.',
    badge: 'green',
    counts: true,
  },
  later: {
    title: 'Opens later',
    hint: 'Opens once you reach a higher Ops level.',
    empty: 'Nothing waits for a higher Ops level.',
    badge: 'yellow',
    counts: true,
  },
  needs_earlier: {
    title: 'Needs an earlier mission',
    hint: 'Opens after another mission you can still do: do that one first.',
    empty: 'No mission waits for another.',
    badge: 'locked',
    counts: true,
  },
  unknown: {
    title: 'Unclear',
    hint: 'No pickup point and nothing reliable known: events, dailies, bundles, unpublished triggers. Not counted.',
    empty: 'Every remaining mission has a known way in.',
    badge: 'special',
    counts: false,
  },
  gone: {
    title: 'Out of reach',
    hint: 'Most likely closed to you: a story branch not chosen, an arc that never arrived, a past event. Not counted.',
    empty: 'Nothing is out of reach.',
    badge: 'alt',
    counts: false,
  },
  duplicate: { title: 'Copies and test missions', hint: '', empty: '', badge: 'alt', counts: false },
};

const plural = (n: number, one: string, many: string) => `${formatNumber(n)} ${n === 1 ? one : many}`;

/** Groups cut down to the missions that contain every word of the query (any case). */
function filterGroups(groups: CompletionGroup[], words: string[]): CompletionGroup[] {
  if (!words.length) return groups;
  const out: CompletionGroup[] = [];
  for (const g of groups) {
    const missions = g.missions.filter((m) => {
      const hay = [m.name, m.reason, m.faction, m.first?.name ?? '', g.name, `lvl ${m.level}`].join('\u0001').toLowerCase();
      return words.every((w) => hay.includes(w));
    });
    if (missions.length) out.push({ ...g, missions });
  }
  return out;
}

const rowsIn = (groups: CompletionGroup[]) => groups.reduce((n, g) => n + g.missions.length, 0);

function Row({ m, onOpen }: { m: CompletionRow; onOpen: (id: number) => void }) {
  return (
    <li class="cp-row" data-cp-mission={m.id}>
      <div class="cp-row-head">
        <Badge status={m.colour}>Lvl {m.level}</Badge>
        <button type="button" class="ms-link cp-name" data-mission-link={m.id} onClick={() => onOpen(m.id)}>
          {m.name}
        </button>
        <span class="muted cp-faction">{m.faction}</span>
      </div>
      {m.reason ? <p class="cp-reason">{m.reason}</p> : <p class="cp-reason muted">Nobody has written down how this one starts.</p>}
      {m.first ? (
        <p class="cp-first">
          <span class="cp-label">Do first:</span>{' '}
          <button type="button" class="ms-link" data-first-link={m.first.id} onClick={() => onOpen(m.first!.id)}>
            {m.first.name}
          </button>{' '}
          <span class="muted">(lvl {m.first.level})</span>
        </p>
      ) : null}
    </li>
  );
}

function Section({
  bucket,
  groups,
  total,
  filtering,
  onOpen,
}: {
  bucket: ListedBucket;
  groups: CompletionGroup[];
  total: number;
  filtering: boolean;
  onOpen: (id: number) => void;
}) {
  const [all, setAll] = useState(false);
  const info = BUCKET[bucket];
  const count = rowsIn(groups);
  // Whole groups until the first FIRST missions are shown.
  let shown = groups;
  if (!all && count > FIRST) {
    shown = [];
    let n = 0;
    for (const g of groups) {
      if (n >= FIRST) break;
      const take = g.missions.slice(0, FIRST - n);
      shown.push(take.length === g.missions.length ? g : { ...g, missions: take });
      n += take.length;
    }
  }
  // While filtering, a bucket without a match steps aside.
  if (filtering && !count) return null;
  return (
    <section class="cp-section" id={`cp-${bucket}`} data-cp-bucket={bucket} aria-labelledby={`cp-h-${bucket}`}>
      <h3 id={`cp-h-${bucket}`}>
        <Badge status={info.badge}>{info.title}</Badge>{' '}
        <span class="num muted">{filtering ? `${formatNumber(count)} of ${formatNumber(total)}` : formatNumber(total)}</span>
      </h3>
      <p class="muted cp-hint">{info.hint}</p>
      {count ? (
        shown.map((g) => (
          <div class="cp-group" key={`${g.chain}-${g.missions[0].id}`} data-cp-group={g.chain}>
            <div class="cp-group-head">
              <span class="cp-group-name">{g.name}</span>
              <span class="muted">
                {g.total > 1
                  ? `storyline of ${plural(g.total, 'mission', 'missions')}, ${formatNumber(g.done)} done · from lvl ${g.level}`
                  : `lvl ${g.level}`}
              </span>
            </div>
            <ul class="cp-rows">
              {g.missions.map((m) => (
                <Row key={m.id} m={m} onOpen={onOpen} />
              ))}
            </ul>
          </div>
        ))
      ) : (
        <p class="muted">{info.empty}</p>
      )}
      {count > FIRST ? (
        <button type="button" class="btn btn-small" onClick={() => setAll(!all)}>
          {all ? 'Show fewer' : `Show all ${formatNumber(count)}`}
        </button>
      ) : null}
    </section>
  );
}

function Bars({ d }: { d: Completion }) {
  const n = (b: CompletionBucket) => d.counts[b] ?? 0;
  const all = BARS.reduce((sum, b) => sum + n(b), 0) || 1;
  const jump = (b: CompletionBucket) => document.getElementById(`cp-${b}`)?.scrollIntoView({ block: 'start' });
  return (
    <ul class="cp-bars" aria-label="Missions by bucket">
      {BARS.map((b) => {
        const info = BUCKET[b];
        const listed = (ORDER as CompletionBucket[]).includes(b);
        const label = (
          <>
            <Badge status={info.badge}>{info.title}</Badge>
            <span class="cp-track" aria-hidden="true">
              <span class={`cp-fill cp-fill-${b}`} style={{ width: `${(100 * n(b)) / all}%` }} />
            </span>
            <span class="num cp-bar-count">{formatNumber(n(b))}</span>
            <span class="muted cp-bar-note">{info.counts ? 'counted' : 'not counted'}</span>
          </>
        );
        return (
          <li key={b} data-cp-bar={b}>
            {listed && n(b) ? (
              <button type="button" class="cp-bar" title={`Go to ${info.title}`} onClick={() => jump(b)}>
                {label}
              </button>
            ) : (
              <div class="cp-bar">{label}</div>
            )}
          </li>
        );
      })}
    </ul>
  );
}

export function CompletionView({ onOpen }: { onOpen: (id: number) => void }) {
  const { data, error, loading, reload } = useApi<Completion>('/api/completion');
  const [query, setQuery] = useState('');
  const words = useMemo(() => query.toLowerCase().split(/\s+/).filter(Boolean), [query]);
  const filtered = useMemo(() => {
    const out = {} as Record<ListedBucket, CompletionGroup[]>;
    for (const b of ORDER) out[b] = filterGroups(data?.buckets[b] ?? [], words);
    return out;
  }, [data, words]);

  if (loading && !data) return <Skeleton rows={8} />;
  if (error && !data) return <ErrorState error={error} onRetry={reload} />;
  if (!data) return null;
  const d = data;
  const done = d.counts.done ?? 0;
  const uncounted = (d.counts.unknown ?? 0) + (d.counts.gone ?? 0) + (d.counts.duplicate ?? 0);
  const listed = ORDER.reduce((n, b) => n + rowsIn(d.buckets[b]), 0);
  const matching = ORDER.reduce((n, b) => n + rowsIn(filtered[b]), 0);

  return (
    <div class="cp-page">
      <header class="ms-answer cp-answer">
        <h2 data-testid="completion-answer">{d.pct.toFixed(1)}% complete</h2>
        <p class="muted">
          {formatNumber(done)} done · {plural(Math.max(0, d.achievable - done), 'more mission', 'more missions')} this account can still
          finish · Ops {d.ops}
          {uncounted ? ` · ${formatNumber(uncounted)} more not counted` : ''}
        </p>
        <div class="cp-meter" role="progressbar" aria-label="Completion" aria-valuemin={0} aria-valuemax={100} aria-valuenow={d.pct}>
          <span class="cp-meter-fill" style={{ width: `${Math.min(100, d.pct)}%` }} />
        </div>
      </header>

      <Bars d={d} />

      <div class="cp-toolbar">
        <FilterBox value={query} onChange={setQuery} label="Filter completion" placeholder="Filter missions and reasons" />
        <span class="table-count num" aria-live="polite" data-testid="completion-count">
          {words.length ? `${formatNumber(matching)} of ${formatNumber(listed)}` : plural(listed, 'mission', 'missions')} not done
        </span>
      </div>

      {words.length && !matching ? <p class="muted cp-nomatch">Nothing matches “{query}”.</p> : null}
      {ORDER.map((b) => (
        <Section key={b} bucket={b} groups={filtered[b]} total={rowsIn(d.buckets[b])} filtering={words.length > 0} onOpen={onOpen} />
      ))}
    </div>
  );
}
