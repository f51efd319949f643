// One mission in the shared detail panel: how to start it, its steps with help, what it needs,
// unlocks and rewards. Links to other missions open them in the same panel.
import { Badge } from '../../components/badge';
import { DetailPanel } from '../../components/detail-panel';
import { ErrorState, Skeleton } from '../../components/states';
import { useGuide } from '../guide/context';
import { formatNumber, formatShort } from '../../lib/format';
import { ownLineTone, stepResource } from '../guide/tips';
import { useApi } from '../../lib/hooks';
import { ChoiceSection, ClosedNote, closedByChoice, RequirementsSection, useChoiceWarnings } from './story';
import { WarpMark } from './whats-next';
import type { MissionDetail, MissionLink, MissionStep, SystemLabel } from './types';

const OWN_GLYPH = { green: '✓', yellow: '◐', info: '•' } as const;

const CHAIN_BADGE = { completed: 'done', active: 'yellow', available: 'green', special: 'special', locked: 'locked' } as const;
const CHAIN_WORD = { completed: 'Done', active: 'In progress', available: 'Available', special: 'Special', locked: 'Locked' } as const;

function systemText(s: SystemLabel): string {
  return s.level === null ? s.name : `${s.name} (lvl ${s.level})`;
}

// The kind beside a step's text, when it adds something: a step without its own title is already
// named by its kind, and a kind the app has no word for is only the game's number.
function kindWorthShowing(kind: string, text: string): boolean {
  return kind.trim().toLowerCase() !== text.trim().toLowerCase() && !/^\d+$/.test(kind.trim());
}

function MissionButton({ link, onOpen }: { link: { id: number; name: string; done?: boolean }; onOpen: (id: number) => void }) {
  return (
    <button type="button" class="ms-link" data-mission-link={link.id} onClick={() => onOpen(link.id)}>
      {link.done ? <span class="ms-done-glyph" aria-label="done">✓ </span> : null}
      {link.name}
    </button>
  );
}

// A step's help: the first line leads, the rest follow as a short list; a resource step offers
// "Where to get it".
function StepHelp({ step }: { step: MissionStep }) {
  const guide = useGuide();
  const how = Array.isArray(step.how) ? step.how.filter((h) => typeof h === 'string' && h.trim()) : [];
  const res = stepResource(step);
  if (!how.length && !(res && guide)) return null;
  const [lead, ...more] = how;
  return (
    <div class="ms-help" data-step-help>
      {lead ? (
        lead.startsWith('You ') ? (
          // The account's own standing reads like a status: glyph and colour together.
          <p class={`ms-how-lead ms-own ms-own-${ownLineTone(lead)}`}>
            <span aria-hidden="true">{OWN_GLYPH[ownLineTone(lead)]} </span>
            {lead}
          </p>
        ) : (
          <p class="ms-how-lead">{lead}</p>
        )
      ) : null}
      {more.length ? (
        <ul class="ms-how">
          {more.map((h, i) => (
            <li key={i}>{h}</li>
          ))}
        </ul>
      ) : null}
      {res && guide ? (
        <button
          type="button"
          class="btn btn-small ms-where"
          data-where={res.id}
          onClick={() => guide.openHelp({ id: res.id, need: res.need })}
          title={res.need !== null ? `Need ${formatNumber(res.need)}` : undefined}
        >
          Where to get it{res.need !== null ? ` (need ${formatShort(res.need)})` : ''}
        </button>
      ) : null}
    </div>
  );
}

function LinkList({ title, links, onOpen, empty }: { title: string; links: MissionLink[]; onOpen: (id: number) => void; empty: string }) {
  return (
    <section class="ms-section" data-section={title.toLowerCase()}>
      <h3>{title}</h3>
      {links.length ? (
        <ul class="ms-links">
          {links.map((l) => (
            <li key={l.id}>
              <MissionButton link={l} onOpen={onOpen} />
            </li>
          ))}
        </ul>
      ) : (
        <p class="muted">{empty}</p>
      )}
    </section>
  );
}

// The missions the story choice section already offers as buttons: the answer taken, or with the
// warning on, every answer.
function inChoiceSection(d: MissionDetail, warn: boolean): Set<number> {
  const c = d.choice;
  if (!c) return new Set();
  const picked = c.options.find((o) => o.picked);
  if (c.made && picked) return new Set([picked.id]);
  return new Set(warn ? c.options.map((o) => o.id) : []);
}

// What the mission unlocks, each once, leaving out what the choice section lists.
function otherUnlocks(d: MissionDetail, shown: Set<number>): MissionLink[] {
  const seen = new Set(shown);
  return d.unlocks.filter((u) => !seen.has(u.id) && seen.add(u.id));
}

function stateBadge(d: MissionDetail) {
  if (d.completed) return <Badge status="done" />;
  if (d.branch_lost || d.alt_path) return <Badge status="alt">Closed</Badge>;
  if (d.requires.length && !d.requires.some((r) => r.done)) return <Badge status="locked" />;
  return null;
}

export function MissionPanel({
  id,
  onOpen,
  onClose,
  onChanged,
}: {
  id: number;
  onOpen: (id: number) => void;
  onClose: () => void;
  /** The player changed what the lists show (a reported or removed requirement). */
  onChanged?: () => void;
}) {
  const { data, error, reload } = useApi<MissionDetail>(`/api/mission/${id}`);
  const warn = useChoiceWarnings();
  const changed = () => {
    reload();
    onChanged?.();
  };
  const d = data && data.id === id ? data : null;
  return (
    <DetailPanel
      title={d ? d.name : error ? 'Mission' : 'Loading…'}
      subtitle={d ? `Level ${d.level} · ${d.faction} · #${d.id}` : null}
      onClose={onClose}
    >
      {error && !d ? (
        <ErrorState error={error} onRetry={reload} />
      ) : !d ? (
        <Skeleton rows={8} />
      ) : (
        <div class="ms-detail" data-mission-id={d.id}>
          <div class="ms-badges">
            {stateBadge(d)}
            {d.choice ? <Badge status="info">Story choice</Badge> : null}
            {d.warp_note ? <WarpMark note={d.warp_note} /> : null}
          </div>

          {closedByChoice(d) ? (
            <ClosedNote d={d} />
          ) : (
            <section class="ms-section">
              <h3>How to start</h3>
              <p class="ms-start" data-testid="mission-start">{d.start}</p>
              {d.pickup.length ? (
                <p class="muted">Pickup: {d.pickup.map(systemText).join(', ')}</p>
              ) : null}
              {d.first_destination ? <p class="muted">First destination: {systemText(d.first_destination)}</p> : null}
            </section>
          )}

          <ChoiceSection d={d} warn={warn} onOpen={onOpen} />

          <section class="ms-section">
            <h3>Steps</h3>
            {d.steps.length ? (
              <ol class="ms-steps">
                {d.steps.map((s, i) => (
                  <li key={i}>
                    <div class="ms-step-head">
                      <span>{s.text}</span>
                      {kindWorthShowing(s.kind, s.text) ? <span class="muted"> · {s.kind}</span> : null}
                      {s.system ? <span class="muted"> · {systemText(s.system)}</span> : null}
                      {s.branch ? <span class="ms-tag">branch</span> : null}
                    </div>
                    <StepHelp step={s} />
                  </li>
                ))}
              </ol>
            ) : (
              <p class="muted">The game data lists no steps for this mission.</p>
            )}
          </section>

          <LinkList title="Unlocked by" links={d.parents} onOpen={onOpen} empty="No earlier mission unlocks it." />
          <RequirementsSection d={d} onOpen={onOpen} onChanged={changed} />
          <LinkList
            title="Unlocks"
            links={otherUnlocks(d, inChoiceSection(d, warn))}
            onOpen={onOpen}
            empty={inChoiceSection(d, warn).size ? 'Only the story choice’s answers above.' : 'It unlocks no other mission.'}
          />

          {d.chain.items.length > 1 ? (
            <section class="ms-section" data-section="storyline">
              <h3>Storyline</h3>
              {d.chain.earlier_done ? (
                <p class="muted" data-earlier-done>
                  {formatNumber(d.chain.earlier_done)} earlier {d.chain.earlier_done === 1 ? 'mission' : 'missions'} done.
                </p>
              ) : null}
              <ol class="ms-links ms-chain-list">
                {d.chain.items.map((c) => (
                  <li key={c.id} class={c.is_this ? 'is-this' : undefined} data-chain-status={c.status}>
                    <Badge status={CHAIN_BADGE[c.status]}>{CHAIN_WORD[c.status]}</Badge>{' '}
                    {c.is_this ? (
                      <strong aria-current="step">{c.name}</strong>
                    ) : (
                      <MissionButton link={{ id: c.id, name: c.name }} onOpen={onOpen} />
                    )}
                    {c.level ? <span class="muted"> · lvl {c.level}</span> : null}
                    {d.chain.next_up && d.chain.next_up.id === c.id ? <span class="ms-tag">next up</span> : null}
                  </li>
                ))}
              </ol>
            </section>
          ) : null}

          <section class="ms-section">
            <h3>Rewards</h3>
            {d.rewards.length ? (
              <ul class="ms-rewards">
                {d.rewards.map((r, i) => (
                  <li key={i}>
                    <span class="num">{r.amount === null ? '—' : formatNumber(r.amount)}</span> {r.name}
                  </li>
                ))}
              </ul>
            ) : (
              <p class="muted">No rewards listed.</p>
            )}
          </section>

          <section class="ms-section">
            <h3>Warp</h3>
            <p>
              Warp {d.warp ?? '—'}
              {d.warp_for_completion !== null ? `, ${d.warp_for_completion} to finish` : ''}
            </p>
            {d.warp_note ? <p class="ms-note">{d.warp_note}</p> : null}
          </section>

          <p>
            <a href={d.source} target="_blank" rel="noopener noreferrer" class="ms-source">
              Open on the fan data site ↗
            </a>
          </p>
        </div>
      )}
    </DetailPanel>
  );
}
