// One officer in the detail panel: where it stands, its three abilities as they read at its rank, what
// the next rank needs, the missions that give its shards, and where the page suggests it.
import { Badge } from '../../components/badge';
import { DetailPanel } from '../../components/detail-panel';
import { EmptyState } from '../../components/states';
import { formatNumber } from '../../lib/format';
import { CostItem, MissionBadge, ShardProgress, StandingBadge } from './parts';
import { sourceText, waitsOn, type Ability, type OfficerRow, type OfficersView } from './types';

const plural = (n: number, one: string, many: string) => `${formatNumber(n)} ${n === 1 ? one : many}`;

function AbilityBlock({ seat, a }: { seat: string; a: Ability | null }) {
  return (
    <div class="of-ability" data-seat={seat}>
      <h4>
        {seat}
        {a?.name ? <span class="of-ability-name">: {a.name}</span> : null}
      </h4>
      <p class={a ? undefined : 'muted'}>{a ? a.text || 'The game data has no text for this ability.' : 'No ability in this seat.'}</p>
    </div>
  );
}

function NextRank({ o }: { o: OfficerRow }) {
  const n = o.next;
  if (!n)
    return (
      <p>
        <Badge status="done">Top rank</Badge> {o.owned ? `Rank ${o.rank} is the highest this officer reaches.` : 'The game data lists no ranks for this officer.'}
      </p>
    );
  const waits = waitsOn(o);
  return (
    <>
      <p class="of-next-facts">
        <span>Shards</span> <ShardProgress have={o.shards} need={n.shards_needed} />
      </p>
      {o.owned ? (
        <p class={n.at_level_cap ? undefined : 'of-below-cap'}>
          {n.at_level_cap ? `Level ${o.level}: at the highest level of rank ${o.rank}.` : `Level ${o.level} of ${n.level_cap}: rank ${n.rank} needs level ${n.level_cap} first.`}
        </p>
      ) : null}
      {n.costs.length ? (
        <ul class="of-costs">
          {n.costs.map((c) => (
            <li key={c.name}>
              <CostItem c={c} />
            </li>
          ))}
        </ul>
      ) : (
        <p class="muted">No resource costs.</p>
      )}
      <p class="muted" data-waits>
        {o.promote_ready
          ? o.owned
            ? 'Everything is there: promote it in the game.'
            : 'Everything is there: recruit it in the game.'
          : waits.length
            ? `Still needs ${waits.join(', ')}.`
            : null}
      </p>
    </>
  );
}

export function OfficerPanel({ id, data, onClose }: { id: number; data: OfficersView; onClose: () => void }) {
  const o = data.officers.find((r) => r.id === id) ?? null;
  if (!o)
    return (
      <DetailPanel title="Officer" onClose={onClose}>
        <EmptyState title="No such officer" testId="officer-missing">
          <p>The game data has no officer with the number {id}.</p>
        </EmptyState>
      </DetailPanel>
    );
  const suggested = Object.entries(data.suggestions).flatMap(([activity, list]) => {
    const c = list.find((x) => x.id === id);
    return c ? [{ activity, slots: c.slots }] : [];
  });
  const crews = data.crews.filter((c) => c.members.some((m) => m.id === id));
  const sources = [...new Set(data.credits.flatMap((p) => p.steps.filter((s) => s.officer === id).flatMap((s) => s.sources.map(sourceText))))].filter(
    (t): t is string => !!t,
  );
  const abilityRank = o.owned ? o.rank : 1;
  return (
    <DetailPanel
      title={o.name}
      subtitle={[o.aka ? `aka ${o.aka}` : null, o.rarity, o.class, o.faction].filter(Boolean).join(' · ')}
      onClose={onClose}
    >
      <div class="of-detail" data-officer-id={o.id}>
        <p class="of-detail-badges">
          <StandingBadge o={o} />
          <span class="num">
            {o.owned ? `Rank ${o.rank} of ${o.max_rank} · level ${formatNumber(o.level)}` : `Not recruited · ${o.max_rank} ranks`}
          </span>
        </p>

        <section class="of-section" data-section="abilities">
          <h3>Abilities at rank {abilityRank}</h3>
          <AbilityBlock seat="Captain" a={o.captain} />
          <AbilityBlock seat="Officer" a={o.ability} />
          <AbilityBlock seat="Below decks" a={o.below_decks} />
        </section>

        <section class="of-section" data-section="next">
          <h3>{o.next ? (o.owned ? `Rank ${o.next.rank}` : 'Recruiting') : 'Next rank'}</h3>
          <NextRank o={o} />
        </section>

        <section class="of-section" data-section="shards">
          <h3>Shard missions</h3>
          {o.shard_missions.length ? (
            <ul class="of-missions">
              {o.shard_missions.map((m) => (
                <li key={m.id} data-mission={m.id}>
                  <MissionBadge m={m} /> <span class="of-mission-name">{m.name}</span>{' '}
                  <span class="muted num">
                    level {m.level} · {plural(m.amount, 'shard', 'shards')}
                  </span>
                </li>
              ))}
            </ul>
          ) : (
            <p class="muted">No mission still to do gives this officer's shards.</p>
          )}
          {o.shard_missions_done ? <p class="muted">{plural(o.shard_missions_done, 'shard mission', 'shard missions')} already done.</p> : null}
          {sources.length ? (
            <>
              <h4>Also from</h4>
              <ul class="of-sources">
                {sources.map((s) => (
                  <li key={s}>{s}</li>
                ))}
              </ul>
            </>
          ) : null}
        </section>

        {suggested.length || crews.length ? (
          <section class="of-section" data-section="uses">
            <h3>Suggested for</h3>
            <ul class="of-uses">
              {suggested.map((s) => (
                <li key={s.activity}>
                  {s.activity} <span class="muted">as {s.slots.map((x) => x.toLowerCase()).join(', ')}</span>
                </li>
              ))}
              {crews.map((c) => (
                <li key={c.name}>
                  {c.name} <span class="muted">crew, {c.activity}</span>
                </li>
              ))}
            </ul>
          </section>
        ) : null}
      </div>
    </DetailPanel>
  );
}
