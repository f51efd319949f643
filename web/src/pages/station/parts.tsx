// Pieces the station's views share: a requirement chip (met, unmet or not checked) and a cost line
// with its shortfall and "Where to get it".
import { formatNumber, formatShort } from '../../lib/format';
import { useGuide } from '../guide/context';
import type { Cost, Requirement } from './types';

export function RequirementChip({ r }: { r: Requirement }) {
  const checked = r.met !== null;
  const glyph = r.met === true ? '✓' : r.met === false ? '✕' : '?';
  const tone = r.met === true ? 'met' : r.met === false ? 'unmet' : 'unknown';
  const have = r.have !== null && r.met === false ? ` (have ${formatNumber(r.have)})` : '';
  const what = r.kind === 'research' ? 'research ' : '';
  return (
    <li
      class={`st-chip st-chip-${tone}`}
      data-met={String(r.met)}
      title={checked ? (r.met ? 'Met' : 'Not met yet') : 'The synced data can’t tell whether this is met'}
    >
      <span aria-hidden="true">{glyph}</span> {what}
      {r.name} {r.need !== null ? formatNumber(r.need) : ''}
      {have}
      <span class="visually-hidden">{r.met === true ? ' met' : r.met === false ? ' not met' : ' not checked'}</span>
    </li>
  );
}

export function CostLine({ c }: { c: Cost }) {
  const short = c.have < c.need;
  return (
    <li class={`st-cost${short ? ' is-short' : ''}`} data-cost={c.id}>
      <span class="st-cost-name">{c.name}</span>{' '}
      <span class="num" title={formatNumber(c.need)}>
        {formatShort(c.need)}
      </span>{' '}
      <span class="muted num" title={`You have ${formatNumber(c.have)}`}>
        · have {formatShort(c.have)}
      </span>
      {short ? (
        <>
          {' '}
          <Shortfall id={c.id} name={c.name} need={c.need} have={c.have} />
          {c.how ? <span class="st-how muted">{c.how}</span> : null}
        </>
      ) : (
        <span class="st-ok"> ✓<span class="visually-hidden"> enough</span></span>
      )}
    </li>
  );
}

/** "short 1.2M" and the way to the guide's help on that resource. */
export function Shortfall({ id, name, need, have }: { id: number; name: string; need: number; have: number }) {
  const guide = useGuide();
  return (
    <>
      <span class="st-short num" title={`${formatNumber(need - have)} more needed`}>
        short {formatShort(need - have)}
      </span>
      {guide ? (
        <button type="button" class="link-btn st-where" data-where={id} onClick={() => guide.openHelp({ id, need, name })}>
          Where to get it
        </button>
      ) : null}
    </>
  );
}
