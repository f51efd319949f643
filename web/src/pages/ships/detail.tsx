// One owned ship in the detail panel: where it stands, what its next tier still needs, and its warp
// range taken apart (engine, each research, the next better engine) with the ways to raise it.
import { Badge } from '../../components/badge';
import { DetailPanel } from '../../components/detail-panel';
import { EmptyState } from '../../components/states';
import { formatNumber } from '../../lib/format';
import { CostItem, LevelCell } from './parts';
import { raiseOptions, scopeWords, type OwnedShip, type ShipWarp } from './types';

/** The ship's kind in a few words: type, grade and faction, leaving out what the game data lacks. */
export function shipKind(s: { type: string; grade: number | null; faction: string }): string {
  return [s.type === '?' ? null : s.type, s.grade !== null ? `grade ${s.grade}` : null, s.faction].filter(Boolean).join(' · ');
}

function NextTierSection({ s }: { s: OwnedShip }) {
  const n = s.next;
  if (!n)
    return (
      <section class="sh-section" data-section="next">
        <h3>Next tier</h3>
        <p>
          <Badge status="done">Top tier</Badge>{' '}
          {s.tier >= s.max_tier ? `Tier ${s.tier} is the highest this ship reaches.` : `The game data lists nothing for tier ${s.tier + 1}.`}
        </p>
      </section>
    );
  return (
    <section class="sh-section" data-section="next">
      <h3>Tier {n.tier}</h3>
      <p class="sh-parts">
        {n.ready ? <Badge status="green">Ready to tier up</Badge> : null}{' '}
        <span class="num" data-parts>
          {formatNumber(n.parts_done)} of {formatNumber(n.parts_total)} {n.parts_total === 1 ? 'part' : 'parts'} done
        </span>
      </p>
      {n.costs.length ? (
        <ul class="sh-costs is-stacked" aria-label={`What tier ${n.tier} still costs`}>
          {n.costs.map((c) => (
            <CostItem key={c.name} c={c} withHow />
          ))}
        </ul>
      ) : (
        <p class="muted">Nothing left to pay{n.ready ? ': upgrade it in the game.' : '.'}</p>
      )}
    </section>
  );
}

function WarpSection({ s, w }: { s: OwnedShip; w: ShipWarp | null }) {
  if (!w)
    return (
      <section class="sh-section" data-section="warp">
        <h3>Warp range</h3>
        <p class="muted">The game data gives no warp range for this ship.</p>
      </section>
    );
  const raise = raiseOptions(w);
  return (
    <section class="sh-section" data-section="warp">
      <h3>
        Warp range <span class="num sh-warp-total">{formatNumber(w.total)}</span>
      </h3>
      <div class="sh-warp-wrap">
        <table class="sh-warp" aria-label={`Warp range of ${s.name}`}>
          <thead>
            <tr>
              <th scope="col">From</th>
              <th scope="col" class="num">Level</th>
              <th scope="col" class="num">Now</th>
              <th scope="col" class="num">Next</th>
              <th scope="col">Counts for</th>
            </tr>
          </thead>
          <tbody>
            <tr data-warp-row="engine">
              <th scope="row">Engine</th>
              <td class="num">tier {s.tier}</td>
              <td class="num">{formatNumber(w.base)}</td>
              <td class="num">{w.next_tier ? `${formatNumber(w.next_tier.warp)} at tier ${w.next_tier.tier}` : '—'}</td>
              <td>this ship</td>
            </tr>
            {w.research.map((r) => (
              <tr key={r.rid} data-warp-row={r.rid}>
                <th scope="row">
                  {r.name}
                  {r.consumes ? <span class="ms-tag" title="Each use takes a Warp Particle">uses a Warp Particle</span> : null}
                </th>
                <td class="num">
                  {r.level} <span class="muted">/ {r.max}</span>
                </td>
                <td class="num">+{formatNumber(r.now)}</td>
                <td class="num">{r.next === null ? <span class="muted">max</span> : `+${formatNumber(r.next)} (+${formatNumber(r.gain)})`}</td>
                <td>{scopeWords(r.scope, s.faction)}</td>
              </tr>
            ))}
          </tbody>
          <tfoot>
            <tr>
              <th scope="row">Total</th>
              <td />
              <td class="num">{formatNumber(w.total)}</td>
              <td colSpan={2} class="muted">
                {w.bonus ? `engine ${formatNumber(w.base)} + research ${formatNumber(w.bonus)}` : 'engine only'}
              </td>
            </tr>
          </tfoot>
        </table>
      </div>
      <h4>How to raise it</h4>
      {raise.length ? (
        <ul class="sh-raise" data-raise>
          {raise.map((t) => (
            <li key={t}>{t}</li>
          ))}
        </ul>
      ) : (
        <p class="muted" data-raise>
          Nothing left to raise: the best engine is fitted and every warp research is at its last level.
        </p>
      )}
      <p class="muted sh-fine">Percentage bonuses and those that only count while an officer is on duty are left out, so the range can be a little higher in the game.</p>
    </section>
  );
}

export function ShipPanel({ id, ships, onClose }: { id: number; ships: OwnedShip[]; onClose: () => void }) {
  const s = ships.find((r) => Number(r.psid) === id) ?? null;
  if (!s)
    return (
      <DetailPanel title="Ship" onClose={onClose}>
        <EmptyState title="No such ship" testId="ship-missing">
          <p>None of your synced ships has the number {id}. It may have been scrapped since the last sync.</p>
        </EmptyState>
      </DetailPanel>
    );
  return (
    <DetailPanel title={s.name} subtitle={shipKind(s)} onClose={onClose}>
      <div class="sh-detail" data-ship-id={s.psid}>
        <p class="sh-detail-facts">
          <span class="num">
            Tier {s.tier} of {s.max_tier}
          </span>
          <span>
            Level <LevelCell s={s} />
          </span>
          {s.refits ? (
            <span class="num">
              {formatNumber(s.refits.have)} of {formatNumber(s.refits.total)} refits
            </span>
          ) : null}
        </p>
        <NextTierSection s={s} />
        <WarpSection s={s} w={s.warp} />
      </div>
    </DetailPanel>
  );
}
