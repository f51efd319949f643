// The Overview's progress chart: a small line chart per figure (each on its own scale, so a level in the
// thirties and a might in the millions both read), over 7 days, 30 days or the whole history. Hours
// without snapshots are gaps in the lines. Hovering or stepping with the arrow keys shows one snapshot's
// exact figures in every chart at once; a table carries the same story for screen readers.
import type { RefObject } from 'preact';
import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { ErrorState, Skeleton } from '../../components/states';
import { formatDate, formatDateTime, formatNumber, formatShort } from '../../lib/format';
import { useApi } from '../../lib/hooks';
import { ends, extent, nearest, PERIODS, segments, SERIES, valueOf, type Period, type SeriesDef } from './progress-data';
import type { HistoryPoint, HistorySeries } from './types';

const historyPath = (p: Period) => (p.days === null ? '/api/history' : `/api/history?days=${p.days}`);

export function ProgressCard() {
  const [period, setPeriod] = useState<Period>(PERIODS[1]);
  const path = historyPath(period);
  const { data, error, loading, reload, receivedAt } = useApi<HistorySeries>(path);
  // Which period the shown answer belongs to: after a switch the last one stays up until the new one lands.
  const owner = useRef({ at: -1, path });
  if (receivedAt !== owner.current.at) owner.current = { at: receivedAt, path };
  const shown = PERIODS.find((p) => historyPath(p) === owner.current.path) ?? period;
  const busy = !!data && owner.current.path !== path;

  let body;
  if (loading && !data) body = <Skeleton rows={3} />;
  else if (error && !data) body = <ErrorState error={error} onRetry={reload} />;
  else if (!data) body = null;
  else if (!data.points.length)
    body = (
      <p class="muted" data-testid="ov-progress-empty">
        {shown.days === null ? 'No progress recorded yet.' : `No progress recorded in the last ${shown.label}.`} The
        chart fills in as the game syncs, with a snapshot about every half hour while you play.
      </p>
    );
  else body = <Charts series={data} period={shown} />;

  return (
    <section
      class="panel ov-card ov-progress"
      aria-labelledby="ov-progress-title"
      aria-busy={busy}
      data-testid="ov-progress"
      data-period={data ? shown.key : undefined}
    >
      <div class="ov-card-head">
        <h3 id="ov-progress-title">Progress</h3>
        <div class="ov-seg" role="group" aria-label="Period shown">
          {PERIODS.map((p) => (
            <button
              type="button"
              key={p.key}
              class={`ov-seg-btn${p.key === period.key ? ' is-on' : ''}`}
              aria-pressed={p.key === period.key}
              data-period={p.key}
              onClick={() => setPeriod(p)}
            >
              {p.label}
            </button>
          ))}
        </div>
      </div>
      {body}
    </section>
  );
}

// Room in each chart, in pixels: the value labels to the left, the date labels below.
const LEFT = 46;
const RIGHT = 8;
const TOP = 8;
const PLOT = 64;
const HEIGHT = TOP + PLOT + 20;

interface Frame {
  x0: number;
  x1: number;
}

function Charts({ series, period }: { series: HistorySeries; period: Period }) {
  const points = series.points;
  const [active, setActive] = useState<number | null>(null);
  useEffect(() => setActive(null), [points]);
  const frame = useMemo<Frame>(() => {
    const x0 = points[0].t;
    const x1 = points[points.length - 1].t;
    // A single snapshot sits in the middle of an hour.
    return x1 > x0 ? { x0, x1 } : { x0: x0 - 1800, x1: x1 + 1800 };
  }, [points]);

  const onKeyDown = (e: KeyboardEvent) => {
    const last = points.length - 1;
    const at = active ?? last;
    const to: Record<string, number> = {
      ArrowLeft: Math.max(0, at - 1),
      ArrowRight: Math.min(last, at + 1),
      PageUp: Math.max(0, at - 10),
      PageDown: Math.min(last, at + 10),
      Home: 0,
      End: last,
    };
    if (e.key === 'Escape' && active !== null) {
      setActive(null);
      e.stopPropagation();
    } else if (e.key in to) {
      setActive(to[e.key]);
      e.preventDefault();
    }
  };
  const point = active === null ? null : points[active];
  const what = period.days === null ? 'the whole history' : `the last ${period.label}`;

  return (
    <>
      <div
        class="ov-charts"
        tabIndex={0}
        role="group"
        aria-label={`Progress over ${what}. The left and right arrow keys step through the snapshots.`}
        data-points={points.length}
        onKeyDown={onKeyDown}
        onBlur={() => setActive(null)}
      >
        {SERIES.map((def) => (
          <SmallChart key={def.key} def={def} points={points} frame={frame} active={active} onActive={setActive} />
        ))}
      </div>
      <p class="ov-since muted" data-testid="ov-progress-since">
        {series.since !== null ? `Since ${formatDate(series.since)} · ` : ''}
        {formatNumber(points.length)} {points.length === 1 ? 'snapshot' : 'snapshots'}, one about every half hour of play; a
        break in a line means no snapshots then.
      </p>
      <p class="visually-hidden" aria-live="polite">
        {point ? `${formatDateTime(point.t)}: ${SERIES.map((s) => `${s.label} ${formatNumber(valueOf(point, s.key))}`).join(', ')}` : ''}
      </p>
      <SummaryTable points={points} what={what} />
    </>
  );
}

function useWidth(ref: RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const measure = () => setWidth(el.clientWidth);
    measure();
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, []);
  return width;
}

function changeText(delta: number, from: number): string {
  if (delta === 0) return `unchanged since ${formatDate(from)}`;
  return `${delta > 0 ? '+' : '−'}${formatShort(Math.abs(delta))} since ${formatDate(from)}`;
}

function SmallChart({
  def,
  points,
  frame,
  active,
  onActive,
}: {
  def: SeriesDef;
  points: HistoryPoint[];
  frame: Frame;
  active: number | null;
  onActive: (i: number | null) => void;
}) {
  const plotRef = useRef<HTMLDivElement>(null);
  const width = useWidth(plotRef);
  const runs = useMemo(() => segments(points, def.key), [points, def.key]);
  const range = useMemo(() => extent(points, def.key), [points, def.key]);
  const span = useMemo(() => ends(points, def.key), [points, def.key]);

  const inner = Math.max(1, width - LEFT - RIGHT);
  const x = (t: number) => LEFT + ((t - frame.x0) / (frame.x1 - frame.x0)) * inner;
  const [lo, hi] = range ?? [0, 0];
  const y = (v: number) => (hi > lo ? TOP + (1 - (v - lo) / (hi - lo)) * PLOT : TOP + PLOT / 2);
  const path = (run: { t: number; v: number }[]) =>
    run.length === 1
      ? `M${x(run[0].t).toFixed(1)} ${y(run[0].v).toFixed(1)}h0`
      : run.map((s, i) => `${i ? 'L' : 'M'}${x(s.t).toFixed(1)} ${y(s.v).toFixed(1)}`).join('');

  const point = active === null ? null : points[active];
  const pointValue = point ? valueOf(point, def.key) : null;
  const value = point ? pointValue : (span?.last.v ?? null);
  const dayLabels = frame.x1 - frame.x0 >= 2 * 86400;
  const dateLabel = (t: number) => (dayLabels ? formatDate(t) : formatDateTime(t));
  const titleId = `ov-chart-title-${def.key}`;

  const onPointer = (e: PointerEvent) => {
    const box = plotRef.current?.getBoundingClientRect();
    if (!box) return;
    const t = frame.x0 + ((e.clientX - box.left - LEFT) / inner) * (frame.x1 - frame.x0);
    onActive(nearest(points, t));
  };

  return (
    <figure class="ov-chart" data-series={def.key}>
      <figcaption class="ov-chart-head">
        <span class="ov-chart-label">{def.label}</span>
        <span class="ov-chart-value num" data-value>
          {formatNumber(value)}
        </span>
        <span class="ov-chart-note muted num">
          {point ? formatDateTime(point.t) : span ? changeText(span.last.v - span.first.v, span.first.t) : ''}
        </span>
      </figcaption>
      <div class="ov-chart-plot" ref={plotRef} onPointerMove={onPointer} onPointerLeave={() => onActive(null)}>
        {!range ? (
          <p class="muted ov-chart-none">Not recorded in this period.</p>
        ) : width > 0 ? (
          <svg width={width} height={HEIGHT} role="img" aria-labelledby={titleId}>
            <title id={titleId}>
              {span && span.first.v !== span.last.v
                ? `${def.label} from ${formatNumber(span.first.v)} on ${formatDate(span.first.t)} to ${formatNumber(span.last.v)} on ${formatDate(span.last.t)}`
                : `${def.label} ${formatNumber(span?.last.v ?? null)} throughout`}
            </title>
            <g class="ov-axis">
              <line x1={LEFT} x2={width - RIGHT} y1={TOP} y2={TOP} />
              <line x1={LEFT} x2={width - RIGHT} y1={TOP + PLOT} y2={TOP + PLOT} />
              <text x={LEFT - 6} y={TOP + 4} text-anchor="end">
                {formatShort(hi)}
              </text>
              {hi > lo ? (
                <text x={LEFT - 6} y={TOP + PLOT + 4} text-anchor="end">
                  {formatShort(lo)}
                </text>
              ) : null}
              <text x={LEFT} y={HEIGHT - 4} text-anchor="start">
                {dateLabel(frame.x0)}
              </text>
              <text x={width - RIGHT} y={HEIGHT - 4} text-anchor="end">
                {dateLabel(frame.x1)}
              </text>
            </g>
            <g class="ov-lines">
              {runs.map((run) => (
                <path key={run[0].t} class="ov-line" d={path(run)} data-from={run[0].t} data-to={run[run.length - 1].t} />
              ))}
            </g>
            {point ? (
              <g class="ov-marker">
                <line x1={x(point.t)} x2={x(point.t)} y1={TOP} y2={TOP + PLOT} />
                {pointValue !== null ? <circle cx={x(point.t)} cy={y(pointValue)} r={3.5} /> : null}
              </g>
            ) : null}
          </svg>
        ) : null}
      </div>
    </figure>
  );
}

/** The same figures in words: where each started in the period, where it is now, and the change. */
function SummaryTable({ points, what }: { points: HistoryPoint[]; what: string }) {
  // A table keeps its columns' width whatever its own: the box around it is what stays out of sight.
  return (
    <div class="visually-hidden">
      <table>
        <caption>Progress over {what}</caption>
        <thead>
          <tr>
            <th scope="col">Figure</th>
            <th scope="col">First</th>
            <th scope="col">Latest</th>
            <th scope="col">Change</th>
          </tr>
        </thead>
        <tbody>
          {SERIES.map((s) => {
            const span = ends(points, s.key);
            return (
              <tr key={s.key}>
                <th scope="row">{s.label}</th>
                <td>{span ? `${formatNumber(span.first.v)} on ${formatDateTime(span.first.t)}` : 'not recorded'}</td>
                <td>{span ? `${formatNumber(span.last.v)} on ${formatDateTime(span.last.t)}` : 'not recorded'}</td>
                <td>{span ? formatNumber(span.last.v - span.first.v) : '—'}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
