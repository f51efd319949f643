// What's next: the Missions tab's landing view. The answer first (the few missions to accept now,
// how to accept each and its first step), then the tougher ones within reach, the mission log, what
// opens soon, and the counters as short explanations. Each item opens the mission's detail.
import { useState } from 'preact/hooks';
import { Badge } from '../../components/badge';
import { ErrorState, Skeleton } from '../../components/states';
import { formatNumber } from '../../lib/format';
import { useApi } from '../../lib/hooks';
import { ChoiceBriefLine, useChoiceWarnings } from './story';
import { badgeFor, type WhatsNext, type WhatsNextItem } from './types';

/** How many items a list shows before "Show all". */
const FIRST = 5;

const plural = (n: number, one: string, many: string) => `${formatNumber(n)} ${n === 1 ? one : many}`;

/** The mark of a mission that needs more warp than the longest-range ship has; the note says how much. */
export function WarpMark({ note }: { note: string }) {
  return (
    <span class="ms-tag ms-warp-mark" data-warp-mark title={note}>
      <span aria-hidden="true">⚠ </span>Out of warp range
    </span>
  );
}

function Item({ item, warn, onOpen }: { item: WhatsNextItem; warn: boolean; onOpen: (id: number) => void }) {
  return (
    <li class="wn-item" data-wn-item={item.id}>
      <div class="wn-head">
        <Badge status={badgeFor(item.status, item.colour)}>Lvl {item.level}</Badge>
        <button type="button" class="ms-link wn-name" data-mission-link={item.id} onClick={() => onOpen(item.id)}>
          {item.name}
        </button>
        {item.priority ? (
          <span class="wn-priority" title={item.priority}>
            {item.priority.split(':')[0]}
          </span>
        ) : null}
        {item.afford ? <span class="ms-tag">affordable</span> : null}
        {item.warp_note ? <WarpMark note={item.warp_note} /> : null}
        <span class="muted wn-why">{item.why}</span>
      </div>
      <p class="wn-how">{item.how}</p>
      {item.first_step ? (
        <p class="muted wn-line">
          <span class="wn-label">First step:</span> {item.first_step}
        </p>
      ) : null}
      {item.rewards.length ? (
        <p class="muted wn-line">
          <span class="wn-label">Rewards:</span> {item.rewards.join(' · ')}
        </p>
      ) : null}
      {item.priority ? <p class="wn-line wn-priority-text">{item.priority}</p> : null}
      {item.opens_total ? (
        <p class="muted wn-line">
          <span class="wn-label">Opens:</span> {item.opens.map((o) => `${o.name} (lvl ${o.level})`).join(', ')}
          {item.opens_total > item.opens.length ? ` and ${formatNumber(item.opens_total - item.opens.length)} more` : ''}
        </p>
      ) : null}
      {item.warp_note ? <p class="ms-note wn-line">{item.warp_note}</p> : null}
      {warn ? <ChoiceBriefLine brief={item.choice_brief} /> : null}
    </li>
  );
}

function Section({
  id,
  title,
  hint,
  items,
  empty,
  warn,
  onOpen,
}: {
  warn: boolean;
  id: string;
  title: string;
  hint: string;
  items: WhatsNextItem[];
  empty: string | null;
  onOpen: (id: number) => void;
}) {
  const [all, setAll] = useState(false);
  if (!items.length && empty === null) return null;
  const shown = all ? items : items.slice(0, FIRST);
  return (
    <section class="wn-section" data-wn-list={id} aria-labelledby={`wn-${id}`}>
      <h3 id={`wn-${id}`}>
        {title} <span class="num muted">{formatNumber(items.length)}</span>
      </h3>
      <p class="muted wn-hint">{hint}</p>
      {items.length ? (
        <ul class="wn-list">
          {shown.map((item) => (
            <Item key={item.id} item={item} warn={warn} onOpen={onOpen} />
          ))}
        </ul>
      ) : (
        <p class="muted">{empty}</p>
      )}
      {items.length > FIRST ? (
        <button type="button" class="btn btn-small" onClick={() => setAll(!all)}>
          {all ? 'Show fewer' : `Show all ${formatNumber(items.length)}`}
        </button>
      ) : null}
    </section>
  );
}

/** The counters as short sentences; empty counters say nothing. */
function explanations(d: WhatsNext): string[] {
  const out: string[] = [];
  if (d.out_of_reach.warp)
    out.push(
      `${plural(d.out_of_reach.warp, 'mission needs', 'missions need')} more warp than you have` +
        (d.best_warp !== null ? `; your longest range is ${formatNumber(d.best_warp)}.` : '.'),
    );
  if (d.out_of_reach.special)
    out.push(`${plural(d.out_of_reach.special, 'mission is', 'missions are')} offered in special regions that need their own access.`);
  if (d.hidden_storylines)
    out.push(
      `${plural(d.hidden_storylines, 'storyline', 'storylines')} up to level ${formatNumber(d.band)} ${d.hidden_storylines === 1 ? 'starts' : 'start'} in ways you can't act on (events, bundles, retired arcs or a story trigger).`,
    );
  if (d.branches_not_taken)
    out.push(`${plural(d.branches_not_taken, 'available mission has', 'available missions have')} no known place to pick ${d.branches_not_taken === 1 ? 'it' : 'them'} up.`);
  if (d.untracked_active)
    out.push(
      `${plural(d.untracked_active, 'mission', 'missions')} in your log ${d.untracked_active === 1 ? "isn't" : "aren't"} in the game data` +
        (d.untracked_tutorials ? ` (${formatNumber(d.untracked_tutorials)} of them tutorials).` : '.'),
    );
  return out;
}

export function WhatsNextView({
  yellow,
  onYellow,
  onOpen,
}: {
  yellow: number;
  onYellow: (raw: string) => void;
  onOpen: (id: number) => void;
}) {
  const { data, error, loading, reload } = useApi<WhatsNext>(`/api/whats_next?yellow=${yellow}`);
  const warn = useChoiceWarnings();
  if (loading && !data) return <Skeleton rows={8} />;
  if (error && !data) return <ErrorState error={error} onRetry={reload} />;
  if (!data) return null;
  const d = data;
  const notes = explanations(d);
  const top = d.missed[0];
  return (
    <div class="wn-page">
      <header class="ms-answer">
        <h2 data-testid="whats-next-answer">
          {d.missed.length
            ? `${plural(d.missed.length, 'mission', 'missions')} to accept at your level or just above`
            : d.current.length
              ? `Nothing new to accept: ${plural(d.current.length, 'mission is', 'missions are')} in your log`
              : 'Nothing to accept right now'}
        </h2>
        <p class="muted">
          Ops {d.ops} · listing up to level {formatNumber(d.band)}
          {top ? ` · start with ${top.name}` : ''}
          {d.goal ? ` · next goal: Ops ${d.goal.level}` : ''}
        </p>
        <label class="ms-offset" title="What's next lists missions up to Ops plus this many levels">
          <span>Levels above Ops</span>
          <input
            class="input"
            type="number"
            step="1"
            min="0"
            aria-label="Yellow offset"
            value={yellow}
            onChange={(e) => onYellow(e.currentTarget.value)}
          />
        </label>
      </header>

      <div class="wn-columns">
        <div class="wn-main">
          <Section id="missed" title="Do now" hint="Ready to accept: at your Ops level or just above it." items={d.missed} empty="Nothing you can accept right now is within your level band." warn={warn} onOpen={onOpen} />
          <Section id="current" title="In progress" hint="Already in your mission log." items={d.current} empty="Your mission log is empty." warn={warn} onOpen={onOpen} />
          <Section id="stretch" title="Stretch" hint="Within reach and ready to accept, but above your level band." items={d.stretch} empty={null} warn={warn} onOpen={onOpen} />
        </div>
        <div class="wn-side">
          <Section id="upcoming" title="Opens soon" hint="Within your level band, but not something you can do yet." items={d.upcoming} empty="Nothing waits within your level band." warn={warn} onOpen={onOpen} />
          <Section
            id="holodeck"
            title="Claim in the Holodeck"
            hint={d.holodeck_wallet ? `You hold ${d.holodeck_wallet}.` : 'Older story arcs you can claim in the game’s Holodeck.'}
            items={d.holodeck}
            empty={null}
            warn={warn}
            onOpen={onOpen}
          />
          {d.goal && d.goal.short.length ? (
            <section class="wn-section" data-wn-goal>
              <h3>Ops {d.goal.level} needs</h3>
              <ul class="wn-notes">
                {d.goal.short.slice(0, 4).map((s) => (
                  <li key={s.name}>
                    {s.name}: need {s.need === null ? '—' : formatNumber(s.need)} · have {s.have === null ? '—' : formatNumber(s.have)}
                  </li>
                ))}
              </ul>
            </section>
          ) : null}
          {notes.length ? (
            <section class="wn-section" data-wn-notes>
              <h3>Not listed</h3>
              <ul class="wn-notes">
                {notes.map((n) => (
                  <li key={n}>{n}</li>
                ))}
              </ul>
            </section>
          ) : null}
        </div>
      </div>
    </div>
  );
}
