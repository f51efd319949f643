// The Factions page. It opens on the answer (who is hostile and what that costs, or else the biggest
// movement of the week), then one card per faction in the view's order: reputation with its day and
// week movement and a small chart, credits and recruit tokens, the warnings, the game's hint and the
// missions to do now that raise it. "#/factions?open=<name>" brings that faction's card into view.
import { Fragment, type ComponentChildren } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { Badge } from '../../components/badge';
import { WarnIcon } from '../../components/icons';
import { EmptyState, ErrorState, Skeleton } from '../../components/states';
import { formatNumber, formatShort } from '../../lib/format';
import { useApi } from '../../lib/hooks';
import { hashFor } from '../../lib/route';
import { STATUS_WORD, type MissionStatus } from '../missions/types';
import { Sparkline } from './sparkline';
import type { FactionRow, FactionsView } from './types';

/** "+1,250", "-300", "0"; a dash when unknown. */
export function signed(n: number | null): string {
  if (n === null) return '—';
  return n > 0 ? `+${formatNumber(n)}` : formatNumber(n);
}

/** The card's element id: "faction-karvan", "faction-zerhan-raiders". */
export const cardId = (name: string) => `faction-${name.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '')}`;

/** The faction named by "?open=<name>" in the address, or null. */
function openFromHash(): string | null {
  const q = location.hash.indexOf('?');
  return q < 0 ? null : new URLSearchParams(location.hash.slice(q + 1)).get('open');
}

function useOpenFaction(): string | null {
  const [open, setOpen] = useState(openFromHash);
  useEffect(() => {
    const onChange = () => setOpen(openFromHash());
    window.addEventListener('hashchange', onChange);
    window.addEventListener('popstate', onChange);
    return () => {
      window.removeEventListener('hashchange', onChange);
      window.removeEventListener('popstate', onChange);
    };
  }, []);
  return open;
}

const joinNames = (names: string[]) =>
  names.length < 2 ? (names[0] ?? '') : `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`;

/** How many missions the hostile warning says may not be offered (0 when it names none). */
function notOffered(f: FactionRow): number {
  const w = f.warnings.find((x) => x.kind === 'hostile');
  const m = w ? /(\d[\d,]*) of their missions may not be offered/.exec(w.text) : null;
  return m ? Number(m[1].replace(/,/g, '')) : 0;
}

/** The page's answer: hostile factions first, then reputation lost in the last day; else the biggest move. */
export function answerText(rows: FactionsView): string {
  const parts: string[] = [];
  const hostile = rows.filter((f) => f.hostile);
  if (hostile.length === 1) {
    const n = notOffered(hostile[0]);
    parts.push(
      n
        ? `${hostile[0].name} is hostile: ${formatNumber(n)} of their missions may not be offered`
        : `${hostile[0].name} is hostile: their ships may attack you in their space`,
    );
  } else if (hostile.length > 1) {
    const n = hostile.reduce((k, f) => k + notOffered(f), 0);
    parts.push(`${joinNames(hostile.map((f) => f.name))} are hostile${n ? `: ${formatNumber(n)} of their missions may not be offered` : ''}`);
  }
  for (const f of rows)
    if (f.change_24h !== null && f.change_24h < 0) parts.push(`${f.name} lost ${formatNumber(-f.change_24h)} rep in the last day`);
  if (parts.length) return parts.join(' · ');

  const moved = rows
    .filter((f) => f.change_7d !== null && f.change_7d !== 0)
    .sort((a, b) => Math.abs(b.change_7d!) - Math.abs(a.change_7d!))[0];
  if (!moved) return 'No faction is hostile · no reputation moved this week';
  const verb = moved.change_7d! > 0 ? 'gained' : 'lost';
  return `No faction is hostile · ${moved.name} ${verb} the most this week: ${formatNumber(Math.abs(moved.change_7d!))} rep`;
}

function Amount({ value, label }: { value: number | null; label: string }) {
  return (
    <div class="fc-hold" data-hold={label}>
      <dt>{label}</dt>
      <dd class="num" title={value !== null && Math.abs(value) >= 100000 ? formatNumber(value) : undefined}>
        {value === null ? <span class="muted">—</span> : Math.abs(value) >= 100000 ? formatShort(value) : formatNumber(value)}
      </dd>
    </div>
  );
}

function Change({ value, span, label }: { value: number | null; span: string; label: string }) {
  const tone = value === null || value === 0 ? '' : value > 0 ? ' is-up' : ' is-down';
  const glyph = value === null || value === 0 ? '' : value > 0 ? '▲' : '▼';
  return (
    <div class="fc-move" data-change={span}>
      <dt>{label}</dt>
      <dd class={`num${tone}`}>
        {glyph ? (
          <span class="fc-move-glyph" aria-hidden="true">
            {glyph}
          </span>
        ) : null}
        {signed(value)}
      </dd>
    </div>
  );
}

function RaiseList({ f }: { f: FactionRow }) {
  if (f.rep === null) return null;
  const later = f.raise_later;
  return (
    <div class="fc-raise" data-raise>
      <h4 class="fc-sub">Raise it now</h4>
      {f.raise.length ? (
        <ul class="fc-raise-list">
          {f.raise.map((m) => (
            <li key={m.id} data-mission={m.id}>
              <a href={hashFor({ tab: 'missions', section: 'all', open: m.id })} class="fc-mission">
                {m.name}
              </a>
              <span class="fc-gain num">+{formatNumber(m.amount)}</span>
              <span class="muted fc-mission-meta">
                level {m.level}
                {m.status === 'active' ? ` · ${STATUS_WORD[m.status as MissionStatus]}` : ''}
              </span>
            </li>
          ))}
        </ul>
      ) : (
        <p class="muted fc-none">No mission you can do now raises it.</p>
      )}
      {later ? (
        <p class="muted fc-later" data-later={later}>
          {formatNumber(later)} more {later === 1 ? 'mission raises' : 'missions raise'} it later, as you level up or open their
          storylines.
        </p>
      ) : null}
    </div>
  );
}

function FactionCard({ f, open }: { f: FactionRow; open: boolean }) {
  const titleId = `${cardId(f.name)}-title`;
  return (
    <section
      id={cardId(f.name)}
      class={`fc-card${open ? ' is-open' : ''}${f.hostile ? ' is-hostile' : ''}`}
      data-faction={f.name}
      aria-labelledby={titleId}
      tabIndex={-1}
    >
      <header class="fc-head">
        <h3 id={titleId} class="fc-name">
          {f.name}
        </h3>
        {f.hostile ? (
          <Badge status="red">Hostile</Badge>
        ) : f.rep === null ? null : f.rep > 0 ? (
          <Badge status="green">Friendly</Badge>
        ) : (
          <Badge status="info">Neutral</Badge>
        )}
      </header>
      <div class="fc-rep-row">
        <div class="fc-rep">
          <span class="fc-rep-value num" data-rep>
            {f.rep === null ? '—' : formatNumber(f.rep)}
          </span>
          <span class="muted"> rep</span>
        </div>
        {f.rep !== null ? <Sparkline name={f.name} series={f.series} /> : null}
      </div>
      {f.rep !== null ? (
        <dl class="fc-moves">
          <Change value={f.change_24h} span="24h" label="Last day" />
          <Change value={f.change_7d} span="7d" label="Last week" />
        </dl>
      ) : (
        <p class="muted fc-none">The game sends no reputation for this faction.</p>
      )}
      <dl class="fc-holds">
        <Amount value={f.credits} label="Credits" />
        <Amount value={f.tokens} label="Recruit tokens" />
        <Amount value={f.elite} label="Elite tokens" />
      </dl>
      {f.warnings.length ? (
        <ul class="fc-warnings">
          {f.warnings.map((w, i) => (
            <li key={i} class={`fc-warning fc-warning-${w.level}`} data-warning={w.kind}>
              <WarnIcon size={14} />
              <span>{w.text}</span>
            </li>
          ))}
        </ul>
      ) : null}
      {f.info ? (
        <p class="fc-info" data-info>
          <span class="fc-info-label">In the game: </span>
          {f.info}
        </p>
      ) : null}
      <RaiseList f={f} />
    </section>
  );
}

function Facts({ rows }: { rows: FactionsView }) {
  const since = rows.reduce<number | null>((m, f) => (f.history_since !== null && (m === null || f.history_since < m) ? f.history_since : m), null);
  const parts: ComponentChildren[] = [`${formatNumber(rows.length)} ${rows.length === 1 ? 'faction' : 'factions'}`];
  const doable = rows.reduce((k, f) => k + f.raise.length, 0);
  if (doable) parts.push(`${formatNumber(doable)} ${doable === 1 ? 'mission' : 'missions'} to raise reputation now`);
  parts.push(since === null ? 'movement shows once Quenlow has kept a day of history' : 'movement from the progress history on this PC');
  return (
    <p class="muted" data-testid="factions-facts">
      {parts.map((p, i) => (
        <Fragment key={i}>
          {i ? ' · ' : ''}
          {p}
        </Fragment>
      ))}
    </p>
  );
}

export function FactionsPage() {
  const { data, error, loading, reload } = useApi<FactionsView>('/api/factions');
  const open = useOpenFaction();
  // Bring the linked card into view once per address, not on every refetch.
  const shown = useRef<string | null>(null);
  useEffect(() => {
    if (!data || !open || shown.current === open) return;
    const row = data.find((f) => f.name === open);
    if (!row) return;
    shown.current = open;
    const el = document.getElementById(cardId(row.name));
    if (!el) return;
    el.scrollIntoView({ block: 'start' });
    el.focus({ preventScroll: true });
  }, [data, open]);
  useEffect(() => {
    if (!open) shown.current = null;
  }, [open]);

  if (loading && !data)
    return (
      <div class="factions-page">
        <Skeleton rows={8} />
      </div>
    );
  if (error && !data)
    return (
      <div class="factions-page">
        <ErrorState error={error} onRetry={reload} />
      </div>
    );
  if (!data) return null;
  if (!data.length)
    return (
      <div class="factions-page">
        <EmptyState title="No faction standing yet" testId="factions-empty">
          <p>Sync the game to see your reputation, faction credits and recruit tokens with each faction.</p>
        </EmptyState>
      </div>
    );
  return (
    <div class="factions-page">
      <header class="ms-answer">
        <h2 data-testid="factions-answer">{answerText(data)}</h2>
        <Facts rows={data} />
      </header>
      <div class="fc-grid">
        {data.map((f) => (
          <FactionCard key={f.name} f={f} open={open === f.name} />
        ))}
      </div>
    </div>
  );
}
