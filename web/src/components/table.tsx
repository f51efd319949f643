// The shared table: sortable columns, a filter box that matches as you type, and
// row virtualisation for long lists so thousands of rows stay smooth.
import { FilterBox } from './filter-box';
import type { ComponentChildren } from 'preact';
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { SortIcon } from './icons';

export interface Column<T> {
  key: string;
  label: string;
  /** The value used to sort and filter (and shown when there is no render). */
  value: (row: T) => string | number | null | undefined;
  render?: (row: T) => ComponentChildren;
  align?: 'left' | 'right' | 'center';
  width?: string;
  sortable?: boolean;
  filterable?: boolean;
}

export type SortDir = 'asc' | 'desc';
export interface SortState {
  key: string;
  dir: SortDir;
}

/** Rows whose filterable values contain every word of the query (any case). */
export function filterRows<T>(rows: T[], columns: Column<T>[], query: string): T[] {
  const words = query.toLowerCase().split(/\s+/).filter(Boolean);
  if (!words.length) return rows;
  const cols = columns.filter((c) => c.filterable !== false);
  return rows.filter((row) => {
    const hay = cols.map((c) => String(c.value(row) ?? '')).join('\u0001').toLowerCase();
    return words.every((w) => hay.includes(w));
  });
}

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

/** A stable sort; empty values always go last. */
export function sortRows<T>(rows: T[], column: Column<T> | undefined, dir: SortDir): T[] {
  if (!column) return rows;
  const sign = dir === 'asc' ? 1 : -1;
  return rows
    .map((row, i) => ({ row, i, v: column.value(row) }))
    .sort((a, b) => {
      const ae = a.v === null || a.v === undefined || a.v === '';
      const be = b.v === null || b.v === undefined || b.v === '';
      if (ae || be) return ae === be ? a.i - b.i : ae ? 1 : -1;
      const c = typeof a.v === 'number' && typeof b.v === 'number' ? a.v - b.v : collator.compare(String(a.v), String(b.v));
      return c !== 0 ? c * sign : a.i - b.i;
    })
    .map((x) => x.row);
}

export const VIRTUALISE_AFTER = 200;
const OVERSCAN = 12;

export interface TableProps<T> {
  rows: T[];
  columns: Column<T>[];
  rowKey: (row: T) => string | number;
  label: string;
  filterPlaceholder?: string;
  initialSort?: SortState;
  onRowClick?: (row: T) => void;
  selectedKey?: string | number | null;
  emptyText?: string;
  rowHeight?: number;
  /** Extra controls shown beside the filter box. */
  toolbar?: ComponentChildren;
}

export function Table<T>(props: TableProps<T>) {
  const { rows, columns, rowKey, rowHeight = 34 } = props;
  const [query, setQuery] = useState('');
  const [sort, setSort] = useState<SortState | null>(props.initialSort ?? null);
  const [scrollTop, setScrollTop] = useState(0);
  const [viewport, setViewport] = useState(600);
  const scroller = useRef<HTMLDivElement>(null);

  const shown = useMemo(() => {
    const filtered = filterRows(rows, columns, query);
    return sort ? sortRows(filtered, columns.find((c) => c.key === sort.key), sort.dir) : filtered;
  }, [rows, columns, query, sort]);

  const virtual = shown.length > VIRTUALISE_AFTER;
  useEffect(() => {
    const el = scroller.current;
    if (!el || !virtual) return;
    const measure = () => setViewport(el.clientHeight || 600);
    measure();
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, [virtual]);

  let start = 0;
  let end = shown.length;
  if (virtual) {
    start = Math.max(0, Math.floor(scrollTop / rowHeight) - OVERSCAN);
    end = Math.min(shown.length, Math.ceil((scrollTop + viewport) / rowHeight) + OVERSCAN);
  }

  const toggleSort = (col: Column<T>) => {
    if (col.sortable === false) return;
    setSort((s) => (s && s.key === col.key ? { key: col.key, dir: s.dir === 'asc' ? 'desc' : 'asc' } : { key: col.key, dir: 'asc' }));
  };

  return (
    <div class="table-wrap panel">
      <div class="table-toolbar">
        <FilterBox value={query} onChange={setQuery} label={`Filter ${props.label}`} placeholder={props.filterPlaceholder ?? 'Filter'} />
        <span class="table-count num" aria-live="polite">
          {shown.length === rows.length ? `${rows.length.toLocaleString('en-US')} rows` : `${shown.length.toLocaleString('en-US')} of ${rows.length.toLocaleString('en-US')}`}
        </span>
        {props.toolbar}
      </div>
      <div
        class={`table-scroll${virtual ? ' is-virtual' : ''}`}
        ref={scroller}
        onScroll={virtual ? (e) => setScrollTop((e.currentTarget as HTMLDivElement).scrollTop) : undefined}
      >
        <table class="data-table" aria-label={props.label} aria-rowcount={shown.length + 1}>
          <thead>
            <tr>
              {columns.map((col) => {
                const active = sort?.key === col.key ? sort.dir : null;
                return (
                  <th
                    scope="col"
                    style={{ width: col.width, textAlign: col.align ?? 'left' }}
                    aria-sort={active === 'asc' ? 'ascending' : active === 'desc' ? 'descending' : undefined}
                  >
                    {col.sortable === false ? (
                      col.label
                    ) : (
                      <button type="button" class={`th-sort${active ? ' is-active' : ''}`} onClick={() => toggleSort(col)}>
                        <span>{col.label}</span>
                        <SortIcon dir={active} size={12} />
                      </button>
                    )}
                  </th>
                );
              })}
            </tr>
          </thead>
          <tbody>
            {virtual && start > 0 ? <tr class="spacer" style={{ height: `${start * rowHeight}px` }} aria-hidden="true" /> : null}
            {shown.slice(start, end).map((row, i) => {
              const key = rowKey(row);
              return (
                <tr
                  key={key}
                  data-key={String(key)}
                  aria-rowindex={start + i + 2}
                  class={`${props.onRowClick ? 'is-clickable' : ''}${props.selectedKey === key ? ' is-selected' : ''}`}
                  style={virtual ? { height: `${rowHeight}px` } : undefined}
                  tabIndex={props.onRowClick ? 0 : undefined}
                  onClick={props.onRowClick ? () => props.onRowClick!(row) : undefined}
                  onKeyDown={
                    props.onRowClick
                      ? (e) => {
                          if (e.key === 'Enter') props.onRowClick!(row);
                        }
                      : undefined
                  }
                >
                  {columns.map((col) => (
                    <td style={{ textAlign: col.align ?? 'left' }} class={col.align === 'right' ? 'num' : undefined}>
                      {col.render ? col.render(row) : (col.value(row) ?? '—')}
                    </td>
                  ))}
                </tr>
              );
            })}
            {virtual && end < shown.length ? (
              <tr class="spacer" style={{ height: `${(shown.length - end) * rowHeight}px` }} aria-hidden="true" />
            ) : null}
          </tbody>
        </table>
        {shown.length === 0 ? (
          <div class="table-empty">{rows.length === 0 ? (props.emptyText ?? 'Nothing to show yet.') : `Nothing matches “${query}”.`}</div>
        ) : null}
      </div>
    </div>
  );
}
