// Story choices and hidden requirements in the mission panel: the warning before a choice, the answer
// taken, why a mission is closed, the requirements with where each comes from, and the form to report
// "I couldn't start this until …" (and take such a report back).
import { useState } from 'preact/hooks';
import { Badge } from '../../components/badge';
import { postJson } from '../../lib/api';
import { formatNumber } from '../../lib/format';
import { useApi } from '../../lib/hooks';
import { withDefaults, type Prefs } from '../../lib/prefs';
import type { ChoiceOption, MissionDetail, Requirement } from './types';

const SOURCE_WORD: Record<string, string> = { you: 'reported by you', curated: 'community', inferred: 'inferred' };

/** The player's "warn before story choices" setting (on until the app says otherwise). */
export function useChoiceWarnings(): boolean {
  const { data } = useApi<Prefs>('/api/prefs');
  return data ? withDefaults(data).choice_warnings : true;
}

function closesText(o: ChoiceOption): string {
  const n = o.closes?.count ?? 0;
  return n ? `closes ${formatNumber(n)} ${n === 1 ? 'mission' : 'missions'} for good` : 'closes nothing else';
}

export function ChoiceSection({ d, warn, onOpen }: { d: MissionDetail; warn: boolean; onOpen: (id: number) => void }) {
  const c = d.choice;
  if (!c) return null;
  const picked = c.options.find((o) => o.picked);
  if (c.made && picked) {
    return (
      <section class="ms-section" data-section="choice" data-choice-made>
        <h3>Story choice</h3>
        <p>
          You picked{' '}
          <button type="button" class="ms-link" data-mission-link={picked.id} onClick={() => onOpen(picked.id)}>
            {picked.name}
          </button>
          {picked.faction ? ` (the ${picked.faction} side)` : ''}.
        </p>
      </section>
    );
  }
  if (!warn) return null;
  return (
    <section class="ms-section ms-choice" data-section="choice" data-choice-warning role="note" aria-label="Story choice ahead">
      <h3>Story choice ahead</h3>
      <p>
        This mission ends with a choice{c.faction_choice ? ' between factions' : ''}. Each answer starts its own follow-up, and the
        game never offers the others afterwards.
      </p>
      <ul class="ms-choice-options">
        {c.options.map((o) => (
          <li key={o.id} data-choice-option={o.id}>
            <div>
              <button type="button" class="ms-link" data-mission-link={o.id} onClick={() => onOpen(o.id)}>
                {o.name}
              </button>
              {o.faction ? <span class="ms-tag">{o.faction}</span> : null}
              <span class="muted"> — {closesText(o)}</span>
            </div>
            {o.closes && o.closes.examples.length ? (
              <p class="muted ms-choice-examples">Closes: {o.closes.examples.join(', ')}{o.closes.count > o.closes.examples.length ? ', …' : ''}</p>
            ) : null}
          </li>
        ))}
      </ul>
    </section>
  );
}

/** Why the panel's mission is closed, when a story choice closed it (in place of how to start it). */
export function ClosedNote({ d }: { d: MissionDetail }) {
  return (
    <section class="ms-section" data-section="closed">
      <h3>Closed by a story choice</h3>
      <p class="ms-closed" data-testid="closed-by-choice">
        {d.start}
      </p>
    </section>
  );
}

export const closedByChoice = (d: MissionDetail) => d.branch_lost && !d.completed;

function requirementKey(r: Requirement) {
  return `${r.id}-${r.system ?? ''}`;
}

export function RequirementsSection({
  d,
  onOpen,
  onChanged,
}: {
  d: MissionDetail;
  onOpen: (id: number) => void;
  onChanged: () => void;
}) {
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const remove = async (r: Requirement) => {
    setBusy(requirementKey(r));
    setError(null);
    const res = await postJson<{ ok: boolean }>('/api/gates/remove', { mission: d.id, requires: r.id, system: r.system ?? 0 });
    setBusy(null);
    if (res.ok) onChanged();
    else setError(res.error.message);
  };
  return (
    <section class="ms-section" data-section="requires">
      <h3>Hidden requirements</h3>
      {d.requires.length ? (
        <ul class="ms-req-list">
          {d.requires.map((r) => (
            <li key={requirementKey(r)} data-requirement={r.id} data-source={r.source}>
              <Badge status={r.done ? 'done' : 'locked'}>{r.done ? 'Done' : 'Needed'}</Badge>{' '}
              <button type="button" class="ms-link" data-mission-link={r.id} onClick={() => onOpen(r.id)}>
                {r.name}
              </button>
              <span class="ms-tag" title="Where this requirement comes from">
                {SOURCE_WORD[r.source] ?? r.source}
              </span>
              {r.system !== undefined ? <span class="ms-tag">system lock</span> : null}
              {r.note ? <p class="muted ms-req-note">{r.note}</p> : null}
              {r.source === 'you' ? (
                <button type="button" class="btn btn-small" disabled={busy !== null} onClick={() => remove(r)} data-remove-gate={r.id}>
                  {busy === requirementKey(r) ? 'Removing…' : 'Remove my report'}
                </button>
              ) : null}
            </li>
          ))}
        </ul>
      ) : (
        <p class="muted">None known. The game data lists every requirement it knows under “Unlocked by”.</p>
      )}
      {error ? (
        <p class="field-problem" role="alert">
          {error}
        </p>
      ) : null}
      {d.completed ? null : <ReportForm mission={d.id} hasPickup={d.pickup.length > 0} onChanged={onChanged} />}
    </section>
  );
}

interface ReportAnswer {
  ok: boolean;
  error?: string;
  suggestions?: string[];
}

function ReportForm({ mission, hasPickup, onChanged }: { mission: number; hasPickup: boolean; onChanged: () => void }) {
  const [open, setOpen] = useState(false);
  const [name, setName] = useState('');
  const [system, setSystem] = useState(false);
  const [busy, setBusy] = useState(false);
  const [answer, setAnswer] = useState<ReportAnswer | null>(null);
  if (!open)
    return (
      <button type="button" class="btn btn-small" data-gate-report-open onClick={() => setOpen(true)}>
        Report a requirement the game enforced…
      </button>
    );
  const send = async (chosen = name) => {
    setBusy(true);
    const res = await postJson<ReportAnswer>('/api/gates', { mission, requires: chosen, system });
    setBusy(false);
    if (res.ok) {
      setAnswer(null);
      setName('');
      setOpen(false);
      onChanged();
    } else {
      const body = res.error.body as ReportAnswer | undefined;
      setAnswer(body && typeof body.error === 'string' ? body : { ok: false, error: res.error.message });
    }
  };
  return (
    <form
      class="ms-report"
      data-gate-report
      onSubmit={(e) => {
        e.preventDefault();
        send();
      }}
    >
      <label class="ms-report-label">
        <span>I couldn't start this until I finished</span>
        <input
          class="input"
          type="text"
          maxLength={200}
          value={name}
          placeholder="Mission name"
          aria-describedby="gate-report-help"
          onInput={(e) => setName(e.currentTarget.value)}
          required
        />
      </label>
      {hasPickup ? (
        <label class="ms-report-check">
          <input type="checkbox" checked={system} onChange={(e) => setSystem(e.currentTarget.checked)} />
          <span>Its whole system was locked until then</span>
        </label>
      ) : null}
      <p id="gate-report-help" class="muted">
        Your report stays on this computer and locks the mission here until that mission is done.
      </p>
      {answer && answer.error ? (
        <div class="field-problem" role="alert" data-gate-report-error>
          <p>{answer.error}</p>
          {answer.suggestions && answer.suggestions.length ? (
            <p>
              Did you mean:{' '}
              {answer.suggestions.map((s) => (
                <button
                  key={s}
                  type="button"
                  class="btn btn-small ms-suggestion"
                  data-gate-suggestion={s}
                  onClick={() => {
                    setName(s);
                    send(s);
                  }}
                >
                  {s}
                </button>
              ))}
            </p>
          ) : null}
        </div>
      ) : null}
      <div class="ms-report-actions">
        <button type="submit" class="btn btn-primary btn-small" disabled={busy || !name.trim()}>
          {busy ? 'Saving…' : 'Save report'}
        </button>
        <button type="button" class="btn btn-small" onClick={() => setOpen(false)}>
          Cancel
        </button>
      </div>
    </form>
  );
}

/** The short warning on a suggested mission that ends in a choice. */
export function ChoiceBriefLine({ brief }: { brief: unknown }) {
  const b = brief as { faction_choice?: boolean; options?: { name: string; faction: string | null; closes: number }[] } | null;
  if (!b || !Array.isArray(b.options) || !b.options.length) return null;
  return (
    <p class="wn-line ms-choice-brief" data-choice-brief>
      <span class="wn-label">{b.faction_choice ? 'Faction choice:' : 'Story choice:'}</span>{' '}
      {b.options
        .map((o) => `${o.name}${o.faction ? ` (${o.faction})` : ''} closes ${formatNumber(o.closes)}`)
        .join(' · ')}
    </p>
  );
}
