// The preference sections of the Settings page: alerts, alliance events, overlay,
// account numbers, promo codes.
import { useState } from 'preact/hooks';
import { postJson } from '../../lib/api';
import { pollAlertsNow } from '../../lib/alerts';
import {
  ALERT_SWITCHES, OVERLAY_PLACED, REFIT_FOCUS, WEEKDAYS,
  type AllianceEvent, type Draft, type OverlaySpot, type Problems, type PromoCode,
} from '../../lib/prefs';
import { PlusIcon } from '../../components/icons';
import { Card, NumberField, parseNumberInput, SelectField, Switch } from './fields';
import { CellInput, ListEditor, removeAt, replaceAt } from './list-editor';

type Set = <K extends keyof Draft>(key: K, value: Draft[K]) => void;
interface SectionProps {
  draft: Draft;
  set: Set;
  problems: Problems;
}

/** `toasts`: whether this system shows pop-up notifications (only Windows does). */
export function AlertsCard({ draft, set, toasts }: SectionProps & { toasts: boolean }) {
  const [test, setTest] = useState<string | null>(null);
  const sendTest = async () => {
    const res = await postJson<{ title?: string }>('/api/alerts/test');
    if (res.ok) {
      setTest(
        toasts
          ? 'Test alert sent. It shows in the alerts bell and, when on, as a Windows notification.'
          : 'Test alert sent. It shows in the alerts bell.',
      );
      pollAlertsNow();
    }
    else if (res.error.status === 404) setTest('This version of the app cannot send test alerts yet.');
    else setTest(`Couldn't send it: ${res.error.message}`);
  };
  return (
    <Card
      id="alerts"
      title="Alerts"
      intro="Quenlow watches your synced account and tells you when something needs you."
      aside={
        <button type="button" class="btn" onClick={sendTest}>
          Send a test alert
        </button>
      }
    >
      {test ? (
        <p class="note" role="status">
          {test}
        </p>
      ) : null}
      {toasts ? (
        <Switch name="alerts" label="Windows notifications" hint="The master switch for pop-up notifications." checked={draft.alerts} onChange={(v) => set('alerts', v)} />
      ) : (
        <p class="muted" data-testid="no-toasts">
          Alerts show in the bell at the top of the page; this system has no pop-up notifications for them.
        </p>
      )}
      <div class="switch-grid">
        {ALERT_SWITCHES.map(([key, label]) => (
          <Switch name={key} label={label} checked={draft[key]} onChange={(v) => set(key, v)} />
        ))}
      </div>
    </Card>
  );
}

const newEvent = (): AllianceEvent => ({ name: '', day: 'daily', time: '20:00', remind: 15 });

export function AllianceCard({ draft, set, problems }: SectionProps) {
  const events = draft.alliance_events;
  const update = (i: number, e: AllianceEvent) => set('alliance_events', replaceAt(events, i, e));
  return (
    <Card
      id="alliance"
      title="Alliance events"
      intro="Your alliance's regular events, in your local time. Quenlow reminds you before each one."
      aside={
        <button type="button" class="btn" onClick={() => set('alliance_events', [...events, newEvent()])} disabled={events.length >= 30}>
          <PlusIcon size={14} /> Add event
        </button>
      }
    >
      <ListEditor
        items={events}
        cols="event"
        heads={['Name', 'Day', 'Time', 'Remind']}
        empty="No events yet. Add your alliance's territory fights, raids or meetings."
        removeLabel={(e) => `Remove ${e.name || 'event'}`}
        onRemove={(i) => set('alliance_events', removeAt(events, i))}
        problem={problems['alliance_events']}
        row={(e, i) => (
          <>
            <CellInput class="input" label="Event name" maxLength={60} value={e.name} problem={problems[`alliance_events.${i}.name`]} onInput={(v) => update(i, { ...e, name: v })} />
            <div>
              <select class="input select" aria-label="Day" value={String(e.day)} onChange={(ev) => {
                const v = (ev.currentTarget as HTMLSelectElement).value;
                update(i, { ...e, day: v === 'daily' ? 'daily' : Number(v) });
              }}>
                <option value="daily">Every day</option>
                {WEEKDAYS.map((d, n) => (
                  <option value={String(n)}>{d}</option>
                ))}
              </select>
            </div>
            <CellInput class="input mono" label="Time (HH:MM)" placeholder="HH:MM" maxLength={5} value={e.time} problem={problems[`alliance_events.${i}.time`]} onInput={(v) => update(i, { ...e, time: v.trim() })} />
            <CellInput class="input num input-number" label="Minutes before" suffix="min" value={String(e.remind)} problem={problems[`alliance_events.${i}.remind`]} onInput={(v) => update(i, { ...e, remind: parseNumberInput(v) as number })} />
          </>
        )}
      />
    </Card>
  );
}

const WIDGET_LABELS = { timers: 'Timers', alerts: 'Alerts', mission: 'Current mission' } as const;

export function OverlayCard({ draft, set, problems }: SectionProps) {
  const layout = draft.overlay_layout;
  const placed = OVERLAY_PLACED.filter((w) => layout[w]);
  const setSpot = (w: string, spot: OverlaySpot) => set('overlay_layout', { ...layout, [w]: spot });
  return (
    <Card id="overlay" title="In-game overlay" intro="Small see-through widgets over the running game.">
      <Switch name="overlay_enabled" label="Show the overlay" hint="Lays the widgets over the game window while the game runs." checked={draft.overlay_enabled} onChange={(v) => set('overlay_enabled', v)} />
      <NumberField name="overlay_opacity" label="Overlay opacity" hint="From 40 (faint) to 100 (solid)." value={draft.overlay_opacity} min={40} max={100} suffix="%" problem={problems['overlay_opacity']} onChange={(v) => set('overlay_opacity', v as number)} />
      <div class="switch-grid">
        {(Object.keys(WIDGET_LABELS) as (keyof typeof WIDGET_LABELS)[]).map((w) => (
          <Switch name={`overlay_widgets.${w}`} label={`${WIDGET_LABELS[w]} widget`} checked={draft.overlay_widgets[w]} onChange={(v) => set('overlay_widgets', { ...draft.overlay_widgets, [w]: v })} />
        ))}
      </div>
      <Switch name="overlay_lock" label="Lock widget positions" hint="Stops widgets from being dragged by accident." checked={draft.overlay_lock} onChange={(v) => set('overlay_lock', v)} />
      <div class="subhead">
        Widget positions
        {placed.length ? (
          <button type="button" class="btn btn-small" onClick={() => set('overlay_layout', {})}>
            Reset all positions
          </button>
        ) : null}
      </div>
      <ListEditor
        items={placed}
        cols="spot"
        heads={['Widget', 'Across (0–1)', 'Down (0–1)', 'Anchored']}
        empty="All widgets sit in their default spots. Drag them in the game to place them."
        removeLabel={(w) => `Reset ${w} position`}
        removeTitle="Back to default spot"
        onRemove={(i) => {
          const next = { ...layout };
          delete next[placed[i]];
          set('overlay_layout', next);
        }}
        row={(w) => {
          const s = layout[w];
          return (
            <>
              <span class="cap">{w}</span>
              <CellInput class="input num" label={`${w} across`} value={String(s.x)} problem={problems[`overlay_layout.${w}.x`]} onInput={(v) => setSpot(w, { ...s, x: parseNumberInput(v) as number })} />
              <CellInput class="input num" label={`${w} down`} value={String(s.y)} problem={problems[`overlay_layout.${w}.y`]} onInput={(v) => setSpot(w, { ...s, y: parseNumberInput(v) as number })} />
              <div class="inline-pair">
                <select class="input select" aria-label={`${w} horizontal anchor`} value={s.ax} onChange={(e) => setSpot(w, { ...s, ax: (e.currentTarget as HTMLSelectElement).value as OverlaySpot['ax'] })}>
                  <option value="l">Left</option>
                  <option value="c">Centre</option>
                  <option value="r">Right</option>
                </select>
                <select class="input select" aria-label={`${w} vertical anchor`} value={s.ay} onChange={(e) => setSpot(w, { ...s, ay: (e.currentTarget as HTMLSelectElement).value as OverlaySpot['ay'] })}>
                  <option value="t">Top</option>
                  <option value="b">Bottom</option>
                </select>
              </div>
            </>
          );
        }}
      />
    </Card>
  );
}

export function AccountCard({ draft, set, problems }: SectionProps) {
  const rows = draft.archive_levels;
  return (
    <Card id="account" title="Account details" intro="Numbers the game does not sync, and how some pages advise you.">
      <NumberField name="syndicate_level" label="Syndicate level" hint="From 0 to 100, as shown in the game." value={draft.syndicate_level} min={0} max={100} problem={problems['syndicate_level']} onChange={(v) => set('syndicate_level', v as number)} />
      <SelectField
        name="refit_focus"
        label="Refit focus"
        hint="What the Refits advice favours."
        value={draft.refit_focus}
        onChange={(v) => set('refit_focus', v)}
        options={REFIT_FOCUS.map((f) => ({ value: f, label: f === '' ? 'No focus' : f === 'pve' ? 'PvE' : f === 'pvp' ? 'PvP' : f[0].toUpperCase() + f.slice(1) }))}
      />
      <Switch name="choice_warnings" label="Warn before story choices" hint="Marks missions whose choice closes another path." checked={draft.choice_warnings} onChange={(v) => set('choice_warnings', v)} />
      <div class="subhead">
        Ship archive levels
        <button type="button" class="btn btn-small" onClick={() => set('archive_levels', [...rows, { hull: '', level: 1 }])} disabled={rows.length >= 500}>
          <PlusIcon size={13} /> Add ship
        </button>
      </div>
      <ListEditor
        items={rows}
        cols="archive"
        heads={['Hull id', 'Archive level']}
        empty="No archive levels entered. Add a ship by its hull id to count its archive level."
        removeLabel={() => 'Remove ship'}
        onRemove={(i) => set('archive_levels', removeAt(rows, i))}
        problem={problems['archive_levels']}
        row={(r, i) => (
          <>
            <CellInput class="input mono" label="Hull id" inputMode="numeric" value={r.hull} problem={problems[`archive_levels.${i}.hull`]} onInput={(v) => set('archive_levels', replaceAt(rows, i, { ...r, hull: v }))} />
            <CellInput class="input num" label="Archive level" value={String(r.level)} problem={problems[`archive_levels.${i}.level`]} onInput={(v) => set('archive_levels', replaceAt(rows, i, { ...r, level: parseNumberInput(v) }))} />
          </>
        )}
      />
    </Card>
  );
}

export function PromoCard({ draft, set, problems }: SectionProps) {
  const codes = draft.promo_codes;
  return (
    <Card
      id="promo"
      title="Promo codes"
      intro="Codes you want to remember, with a note and when they run out."
      aside={
        <button type="button" class="btn" onClick={() => set('promo_codes', [...codes, { code: '', note: '', expires: '', redeemed: false }])} disabled={codes.length >= 60}>
          <PlusIcon size={14} /> Add code
        </button>
      }
    >
      <ListEditor
        items={codes}
        cols="promo"
        heads={['Code', 'Note', 'Expires', 'Redeemed']}
        empty="No codes noted. New codes from the game's news also appear on the alerts bell."
        removeLabel={(c) => `Remove ${c.code || 'code'}`}
        onRemove={(i) => set('promo_codes', removeAt(codes, i))}
        problem={problems['promo_codes']}
        row={(c, i) => {
          const update = (next: PromoCode) => set('promo_codes', replaceAt(codes, i, next));
          return (
            <>
              <CellInput class="input mono upper" label="Code" maxLength={24} value={c.code} problem={problems[`promo_codes.${i}.code`]} onInput={(v) => update({ ...c, code: v })} />
              <CellInput class="input" label="Note" maxLength={120} value={c.note} problem={problems[`promo_codes.${i}.note`]} onInput={(v) => update({ ...c, note: v })} />
              <CellInput class="input mono" type="date" label="Expires" value={c.expires} problem={problems[`promo_codes.${i}.expires`]} onInput={(v) => update({ ...c, expires: v })} />
              <label class="check">
                <input type="checkbox" checked={c.redeemed} onChange={(e) => update({ ...c, redeemed: (e.currentTarget as HTMLInputElement).checked })} />
                <span>{c.redeemed ? 'Yes' : 'No'}</span>
              </label>
            </>
          );
        }}
      />
    </Card>
  );
}
