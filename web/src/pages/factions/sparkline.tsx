// A faction's reputation over the kept history as a small line chart. Pointing at it reads out the
// nearest snapshot's exact value and time; the line under it says the span when nothing is pointed at.
import { useState } from 'preact/hooks';
import { formatDateTime, formatNumber } from '../../lib/format';

const W = 200;
const H = 40;
const PAD = 3;

export function Sparkline({ name, series }: { name: string; series: [number, number][] }) {
  const [hover, setHover] = useState<number | null>(null);
  if (series.length < 2)
    return (
      <p class="fc-spark-none muted" data-spark-empty>
        {series.length ? 'One snapshot so far' : 'No history yet'}
      </p>
    );

  const t0 = series[0][0];
  const t1 = series[series.length - 1][0];
  let lo = Infinity;
  let hi = -Infinity;
  for (const [, v] of series) {
    lo = Math.min(lo, v);
    hi = Math.max(hi, v);
  }
  const x = (t: number) => PAD + ((t - t0) / Math.max(1, t1 - t0)) * (W - 2 * PAD);
  // A flat line sits in the middle rather than on the floor.
  const y = (v: number) => (hi === lo ? H / 2 : PAD + ((hi - v) / (hi - lo)) * (H - 2 * PAD));
  const points = series.map(([t, v]) => `${x(t).toFixed(1)},${y(v).toFixed(1)}`).join(' ');
  const zero = lo < 0 && hi > 0 ? y(0) : null;

  const onMove = (e: PointerEvent) => {
    const box = (e.currentTarget as SVGSVGElement).getBoundingClientRect();
    // From the pointer's place in the drawing to a time, then the snapshot nearest to it.
    const share = (((e.clientX - box.left) / box.width) * W - PAD) / (W - 2 * PAD);
    const t = t0 + share * (t1 - t0);
    let best = 0;
    for (let i = 1; i < series.length; i++) if (Math.abs(series[i][0] - t) < Math.abs(series[best][0] - t)) best = i;
    setHover(best);
  };
  const first = series[0];
  const last = series[series.length - 1];
  const label = `${name} reputation from ${formatNumber(first[1])} on ${formatDateTime(first[0])} to ${formatNumber(last[1])} on ${formatDateTime(last[0])}`;
  const point = hover === null ? null : series[hover];
  return (
    <figure class="fc-spark" data-spark={series.length}>
      <svg
        width={W}
        height={H}
        viewBox={`0 0 ${W} ${H}`}
        role="img"
        aria-label={label}
        onPointerMove={onMove}
        onPointerLeave={() => setHover(null)}
      >
        {zero !== null ? <line class="fc-spark-zero" x1={0} x2={W} y1={zero} y2={zero} /> : null}
        <polyline class="fc-spark-line" points={points} fill="none" />
        {point ? <circle class="fc-spark-dot" cx={x(point[0])} cy={y(point[1])} r={3} /> : null}
        <circle class="fc-spark-end" cx={x(last[0])} cy={y(last[1])} r={2} />
      </svg>
      <figcaption class="fc-spark-caption muted" aria-live="off">
        {point ? `${formatNumber(point[1])} rep · ${formatDateTime(point[0])}` : `since ${formatDateTime(first[0])}`}
      </figcaption>
    </figure>
  );
}
