// The preference sections of the Settings page: alerts, alliance events, overlay
// and phone, account numbers, promo codes.
import { useState } from 'preact/hooks';
import { postJson } from '../../lib/api';
import {
  ALERT_SWITCHES, OVERLAY_PLACED, REFIT_FOCUS, WEEKDAYS,
  type AllianceEvent, type Draft, type OverlaySpot, type Problems,
} from '../../lib/prefs';
import { PlusIcon, TrashIcon } from '../../components/icons';
import { Card, NumberField, parseNumberInput, Problem, SelectField, Switch } from './fields';

type Set = <K extends keyof Draft>(key: K, value: Draft[K]) => void;
interface SectionProps {
  draft: Draft;
  set: Set;
  problems: Problems;
}

const replaceAt = <T,>(list: T[], i: number, value: T) => list.map((x, j) => (j === i ? value : x));
const removeAt = <T,>(list: T[], i: number) => list.filter((_, j) => j !== i);

export function AlertsCard({ draft, set }: SectionProps) {
  const [test, setTest] = useState<string | null>(null);
  const sendTest = async () => {
    const res = await postJson<{ title?: string }>('/api/alerts/test');
    if (res.ok) setTest('Test alert sent. It shows in the alerts bell and, when on, as a Windows notification.');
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
      <Switch name="alerts" label="Windows notifications" hint="The master switch for pop-up notifications." checked={draft.alerts} onChange={(v) => set('alerts', v)} />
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
      {events.length === 0 ? (
        <p class="muted list-empty">No events yet. Add your alliance's territory fights, raids or meetings.</p>
      ) : (
        <div class="edit-list" role="list">
          <div class="edit-head edit-cols-event" aria-hidden="true">
            <span>Name</span>
            <span>Day</span>
            <span>Time</span>
            <span>Remind</span>
            <span />
          </div>
          {events.map((e, i) => (
            <div class="edit-row edit-cols-event" role="listitem">
              <div>
                <input class="input" aria-label="Event name" maxLength={60} value={e.name} aria-invalid={problems[`alliance_events.${i}.name`] ? 'true' : undefined} onInput={(ev) => update(i, { ...e, name: (ev.currentTarget as HTMLInputElement).value })} />
                <Problem text={problems[`alliance_events.${i}.name`]} />
              </div>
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
              <div>
                <input class="input mono" aria-label="Time (HH:MM)" placeholder="HH:MM" maxLength={5} value={e.time} aria-invalid={problems[`alliance_events.${i}.time`] ? 'true' : undefined} onInput={(ev) => update(i, { ...e, time: (ev.currentTarget as HTMLInputElement).value.trim() })} />
                <Problem text={problems[`alliance_events.${i}.time`]} />
              </div>
              <div>
                <div class="input-group">
                  <input class="input num input-number" aria-label="Minutes before" value={String(e.remind)} aria-invalid={problems[`alliance_events.${i}.remind`] ? 'true' : undefined} onInput={(ev) => update(i, { ...e, remind: parseNumberInput((ev.currentTarget as HTMLInputElement).value) as number })} />
                  <span class="input-suffix">min</span>
                </div>
                <Problem text={problems[`alliance_events.${i}.remind`]} />
              </div>
              <button type="button" class="icon-btn" aria-label={`Remove ${e.name || 'event'}`} title="Remove" onClick={() => set('alliance_events', removeAt(events, i))}>
                <TrashIcon size={15} />
              </button>
            </div>
          ))}
        </div>
      )}
      <Problem text={problems['alliance_events']} />
    </Card>
  );
}

const WIDGET_LABELS = { timers: 'Timers', alerts: 'Alerts', mission: 'Current mission' } as const;

export function OverlayCard({ draft, set, problems }: SectionProps) {
  const layout = draft.overlay_layout;
  const placed = OVERLAY_PLACED.filter((w) => layout[w]);
  const setSpot = (w: string, spot: OverlaySpot) => set('overlay_layout', { ...layout, [w]: spot });
  return (
    <Card id="overlay" title="In-game overlay and phone" intro="Small see-through widgets over the running game, and a read-only summary for your phone.">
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
      {placed.length === 0 ? (
        <p class="muted list-empty">All widgets sit in their default spots. Drag them in the game to place them.</p>
      ) : (
        <div class="edit-list">
          <div class="edit-head edit-cols-spot" aria-hidden="true">
            <span>Widget</span>
            <span>Across (0–1)</span>
            <span>Down (0–1)</span>
            <span>Anchored</span>
            <span />
          </div>
          {placed.map((w) => {
            const s = layout[w];
            return (
              <div class="edit-row edit-cols-spot">
                <span class="cap">{w}</span>
                <div>
                  <input class="input num" aria-label={`${w} across`} value={String(s.x)} onInput={(e) => setSpot(w, { ...s, x: parseNumberInput((e.currentTarget as HTMLInputElement).value) as number })} />
                  <Problem text={problems[`overlay_layout.${w}.x`]} />
                </div>
                <div>
                  <input class="input num" aria-label={`${w} down`} value={String(s.y)} onInput={(e) => setSpot(w, { ...s, y: parseNumberInput((e.currentTarget as HTMLInputElement).value) as number })} />
                  <Problem text={problems[`overlay_layout.${w}.y`]} />
                </div>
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
                <button type="button" class="icon-btn" aria-label={`Reset ${w} position`} title="Back to default spot" onClick={() => {
                  const next = { ...layout };
                  delete next[w];
                  set('overlay_layout', next);
                }}>
                  <TrashIcon size={15} />
                </button>
              </div>
            );
          })}
        </div>
      )}
      <Switch name="hud_phone" label="Phone summary" hint="Lets a phone on your home network open a read-only summary with its own link." checked={draft.hud_phone} onChange={(v) => set('hud_phone', v)} />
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
      {rows.length === 0 ? (
        <p class="muted list-empty">No archive levels entered. Add a ship by its hull id to count its archive level.</p>
      ) : (
        <div class="edit-list">
          <div class="edit-head edit-cols-archive" aria-hidden="true">
            <span>Hull id</span>
            <span>Archive level</span>
            <span />
          </div>
          {rows.map((r, i) => (
            <div class="edit-row edit-cols-archive">
              <div>
                <input class="input mono" aria-label="Hull id" value={r.hull} inputMode="numeric" aria-invalid={problems[`archive_levels.${i}.hull`] ? 'true' : undefined} onInput={(e) => set('archive_levels', replaceAt(rows, i, { ...r, hull: (e.currentTarget as HTMLInputElement).value }))} />
                <Problem text={problems[`archive_levels.${i}.hull`]} />
              </div>
              <div>
                <input class="input num" aria-label="Archive level" value={String(r.level)} aria-invalid={problems[`archive_levels.${i}.level`] ? 'true' : undefined} onInput={(e) => set('archive_levels', replaceAt(rows, i, { ...r, level: parseNumberInput((e.currentTarget as HTMLInputElement).value) }))} />
                <Problem text={problems[`archive_levels.${i}.level`]} />
              </div>
              <button type="button" class="icon-btn" aria-label="Remove ship" title="Remove" onClick={() => set('archive_levels', removeAt(rows, i))}>
                <TrashIcon size={15} />
              </button>
            </div>
          ))}
        </div>
      )}
      <Problem text={problems['archive_levels']} />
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
      {codes.length === 0 ? (
        <p class="muted list-empty">No codes noted. New codes from the game's news also appear on the alerts bell.</p>
      ) : (
        <div class="edit-list">
          <div class="edit-head edit-cols-promo" aria-hidden="true">
            <span>Code</span>
            <span>Note</span>
            <span>Expires</span>
            <span>Redeemed</span>
            <span />
          </div>
          {codes.map((c, i) => (
            <div class="edit-row edit-cols-promo">
              <div>
                <input class="input mono upper" aria-label="Code" maxLength={24} value={c.code} aria-invalid={problems[`promo_codes.${i}.code`] ? 'true' : undefined} onInput={(e) => set('promo_codes', replaceAt(codes, i, { ...c, code: (e.currentTarget as HTMLInputElement).value }))} />
                <Problem text={problems[`promo_codes.${i}.code`]} />
              </div>
              <div>
                <input class="input" aria-label="Note" maxLength={120} value={c.note} onInput={(e) => set('promo_codes', replaceAt(codes, i, { ...c, note: (e.currentTarget as HTMLInputElement).value }))} />
                <Problem text={problems[`promo_codes.${i}.note`]} />
              </div>
              <div>
                <input class="input mono" type="date" aria-label="Expires" value={c.expires} aria-invalid={problems[`promo_codes.${i}.expires`] ? 'true' : undefined} onInput={(e) => set('promo_codes', replaceAt(codes, i, { ...c, expires: (e.currentTarget as HTMLInputElement).value }))} />
                <Problem text={problems[`promo_codes.${i}.expires`]} />
              </div>
              <label class="check">
                <input type="checkbox" checked={c.redeemed} onChange={(e) => set('promo_codes', replaceAt(codes, i, { ...c, redeemed: (e.currentTarget as HTMLInputElement).checked }))} />
                <span>{c.redeemed ? 'Yes' : 'No'}</span>
              </label>
              <button type="button" class="icon-btn" aria-label={`Remove ${c.code || 'code'}`} title="Remove" onClick={() => set('promo_codes', removeAt(codes, i))}>
                <TrashIcon size={15} />
              </button>
            </div>
          ))}
        </div>
      )}
      <Problem text={problems['promo_codes']} />
    </Card>
  );
}
