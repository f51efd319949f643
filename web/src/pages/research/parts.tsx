// Small pieces the research page and its detail share: the state chip, amounts, a cost with its
// shortfall and "Where to get it", and the countdown of a running research.
import { Badge } from '../../components/badge';
import { formatDuration, formatNumber, formatShort } from '../../lib/format';
import { useNow } from '../../lib/hooks';
import { useGuide } from '../guide/context';
import { STATE_BADGE, STATE_WORD, type Cost, type ResearchState } from './types';

export const StateChip = ({ state }: { state: ResearchState }) => <Badge status={STATE_BADGE[state]}>{STATE_WORD[state]}</Badge>;

/** Short form with the exact number in the tooltip. */
export const Amount = ({ n }: { n: number }) => (
  <span class="num" title={formatNumber(n)}>
    {formatShort(n)}
  </span>
);

/** One cost: name, need then have, and when short how much more with the way to "Where to get it". */
export function CostLine({ cost, compact = false }: { cost: Cost; compact?: boolean }) {
  const guide = useGuide();
  const short = cost.have < cost.need;
  return (
    <span class={`rs-cost${short ? ' is-short' : ''}`} data-cost={cost.id}>
      <span class="rs-cost-name">{cost.name}</span>{' '}
      {compact && !short ? (
        <Amount n={cost.need} />
      ) : (
        <span title={`It needs ${formatNumber(cost.need)}; you have ${formatNumber(cost.have)}`}>
          <Amount n={cost.need} /> <span class="muted">· have</span> <Amount n={cost.have} />
        </span>
      )}
      {short ? (
        <>
          {' '}
          <span class="rs-short" title={`${formatNumber(cost.need - cost.have)} more needed`}>
            ✕ short <Amount n={cost.need - cost.have} />
          </span>
          {guide ? (
            <button
              type="button"
              class="btn btn-small rs-where"
              data-where={cost.id}
              onClick={(e) => {
                e.stopPropagation();
                guide.openHelp({ id: cost.id, need: cost.need, name: cost.name });
              }}
            >
              Where to get it
            </button>
          ) : null}
        </>
      ) : null}
    </span>
  );
}

/** Seconds left of a running research, counted down from when the view arrived. */
export function Countdown({ remaining, since }: { remaining: number; since: number }) {
  const now = useNow(1000);
  const left = Math.max(0, remaining - (now - since) / 1000);
  return <span class="num rs-countdown">{left > 0 ? `done in ${formatDuration(left)}` : 'done: sync to see it'}</span>;
}

/** "+120 power (24/h)" */
export function PowerGain({ power, perHour }: { power: number; perHour: number | null }) {
  return (
    <span class="num" title={perHour === null ? 'Instant' : `${formatNumber(perHour)} power an hour of research`}>
      +{formatNumber(power)}
      {perHour !== null ? <span class="muted"> ({formatNumber(perHour)}/h)</span> : null}
    </span>
  );
}
