// The views around the roster: officers suggested for each activity with the seats that fit them,
// the community crews and who of them you have, and how to spend the credits only promotions take.
import { useState } from 'preact/hooks';
import { Badge } from '../../components/badge';
import { formatNumber } from '../../lib/format';
import { Amount, CostItem, NameAka, ShardProgress } from './parts';
import { sourceText, type Candidate, type CreditPlan, type CreditStep, type Crew, type CrewMember } from './types';

const plural = (n: number, one: string, many: string) => `${formatNumber(n)} ${n === 1 ? one : many}`;

/** A name that opens the officer's panel. */
export const OfficerLink = ({ id, name, onOpen }: { id: number; name: string; onOpen: (id: number) => void }) => (
  <button type="button" class="link-btn of-link" data-officer-link={id} onClick={() => onOpen(id)}>
    {name}
  </button>
);

export function Suggestions({ suggestions, onOpen }: { suggestions: Record<string, Candidate[]>; onOpen: (id: number) => void }) {
  const activities = Object.keys(suggestions);
  if (!activities.length) return <p class="muted">The game data names no activities to suggest officers for.</p>;
  return (
    <div class="of-cards" data-testid="officer-suggestions">
      {activities.map((activity) => {
        const list = suggestions[activity];
        return (
          <section class="of-card panel" data-activity={activity} key={activity}>
            <h3 class="of-card-title">{activity}</h3>
            {list.length ? (
              <ol class="of-candidates">
                {list.map((c) => (
                  <li key={c.id} data-candidate={c.id}>
                    <OfficerLink id={c.id} name={c.name} onOpen={onOpen} />
                    <span class="of-seats">
                      {c.slots.map((s) => (
                        <span class={`of-seat${s === 'Captain' ? ' is-captain' : ''}`}>{s}</span>
                      ))}
                    </span>
                    <span class="muted num of-rank">
                      rank {c.rank} · level {c.level} · {c.rarity}
                    </span>
                  </li>
                ))}
              </ol>
            ) : (
              <p class="muted">None of your officers has an ability for this yet.</p>
            )}
          </section>
        );
      })}
    </div>
  );
}

function memberLine(m: CrewMember): string {
  if (!m.found) return 'not in the game data';
  if (m.owned) return `rank ${m.rank ?? 0}`;
  return m.shards ? `${plural(m.shards, 'shard', 'shards')}, not recruited` : 'not recruited';
}

export function Crews({ crews, onOpen }: { crews: Crew[]; onOpen: (id: number) => void }) {
  if (!crews.length) return <p class="muted">No community crews to compare with.</p>;
  return (
    <div class="of-cards" data-testid="officer-crews">
      {crews.map((crew) => {
        const have = crew.members.filter((m) => m.owned).length;
        return (
          <section class="of-card panel" data-crew={crew.name} key={crew.name}>
            <h3 class="of-card-title">{crew.name}</h3>
            <p class="of-card-sub">
              <span class="muted">{crew.activity}</span>{' '}
              {crew.complete ? (
                <Badge status="green">Complete</Badge>
              ) : (
                <Badge status="yellow">
                  {formatNumber(have)} of {formatNumber(crew.members.length)} owned
                </Badge>
              )}
            </p>
            <ul class="of-members">
              {crew.members.map((m) => (
                <li key={m.name} class={m.owned ? 'is-owned' : undefined} data-member={m.name}>
                  <span aria-hidden="true" class="of-member-glyph">
                    {m.owned ? '✓' : '✕'}
                  </span>{' '}
                  {m.found && m.id !== null ? <OfficerLink id={m.id} name={m.name} onOpen={onOpen} /> : <span>{m.name}</span>}{' '}
                  <span class="muted">{memberLine(m)}</span>
                </li>
              ))}
            </ul>
          </section>
        );
      })}
    </div>
  );
}

/** How many steps of a plan show before "Show all". */
const FIRST_STEPS = 12;

function StepRow({ s, onOpen }: { s: CreditStep; onOpen: (id: number) => void }) {
  const sources = s.sources.map(sourceText).filter((t): t is string => !!t);
  return (
    <tr data-step={s.officer} class={s.ready ? 'is-ready' : undefined}>
      <td>
        <OfficerLink id={s.officer} name={s.name} onOpen={onOpen} />
        {s.aka ? <span class="muted"> aka {s.aka}</span> : null}
        <div class="muted of-small">{s.faction}</div>
      </td>
      <td class="num">
        {s.next_rank ? (
          `${s.from_rank} → ${s.rank}`
        ) : (
          <>
            {s.rank} <div class="muted of-small">now {s.from_rank}</div>
          </>
        )}
      </td>
      <td class="num">
        <Amount n={s.credits} />
      </td>
      <td>
        <ShardProgress have={s.shards} need={s.shards_needed} />
      </td>
      <td>{s.ready ? <Badge status="green">Ready</Badge> : <Badge status="yellow">Not yet</Badge>}</td>
      <td class="of-step-more">
        {s.others.length ? (
          <div>
            {s.others.map((c, i) => (
              <span key={c.name}>
                {i ? ', ' : ''}
                <CostItem c={c} />
              </span>
            ))}
          </div>
        ) : null}
        {s.missions.length ? <div class="of-small">Shards from {s.missions.map((m) => m.name).join(', ')}</div> : null}
        {sources.length ? <div class="of-small muted">{sources.join(' · ')}</div> : null}
      </td>
    </tr>
  );
}

function Plan({ plan, onOpen }: { plan: CreditPlan; onOpen: (id: number) => void }) {
  const [all, setAll] = useState(false);
  const steps = all ? plan.steps : plan.steps.slice(0, FIRST_STEPS);
  const short = plan.total > plan.have;
  return (
    <section class="of-plan panel" data-plan={plan.id}>
      <header class="of-plan-head">
        <h3 class="of-card-title">{plan.name}</h3>
        <span class={`num${short ? ' of-short' : ''}`} title={`You have ${formatNumber(plan.have)}; every upcoming rank of your officers costs ${formatNumber(plan.total)}`}>
          have <Amount n={plan.have} /> of <Amount n={plan.total} /> for every upcoming rank
        </span>
      </header>
      <p class="of-plan-answer" data-plan-answer>
        {plan.ready ? (
          <>
            {plural(plan.ready, 'promotion', 'promotions')} ready now would spend <Amount n={plan.spend_now} />
          </>
        ) : (
          'No promotion that costs these is ready now'
        )}
      </p>
      <div
        class="of-steps-wrap"
        tabIndex={0}
        role="region"
        aria-label={`Promotions that cost ${plan.name}`}
        onKeyDown={(e) => {
          if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') e.stopPropagation();
        }}
      >
        <table class="of-steps">
          <thead>
            <tr>
              <th scope="col">Officer</th>
              <th scope="col">Rank</th>
              <th scope="col">Credits</th>
              <th scope="col">Shards</th>
              <th scope="col">Now</th>
              <th scope="col">Also needs</th>
            </tr>
          </thead>
          <tbody>
            {steps.map((s) => (
              <StepRow key={s.officer} s={s} onOpen={onOpen} />
            ))}
          </tbody>
        </table>
      </div>
      {plan.steps.length > FIRST_STEPS ? (
        <button type="button" class="btn btn-small of-more" onClick={() => setAll(!all)}>
          {all ? 'Show fewer' : `Show all ${formatNumber(plan.steps.length)}`}
        </button>
      ) : null}
    </section>
  );
}

export function Credits({ credits, onOpen }: { credits: CreditPlan[]; onOpen: (id: number) => void }) {
  if (!credits.length)
    return (
      <p class="muted" data-testid="officer-credits-none">
        None of your officers' upcoming ranks costs faction credits.
      </p>
    );
  return (
    <div class="of-plans" data-testid="officer-credits">
      {credits.map((p) => (
        <Plan key={p.id} plan={p} onOpen={onOpen} />
      ))}
    </div>
  );
}
