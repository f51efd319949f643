// Small hooks shared by the pages: data loading that keeps the last answer while
// it refetches (so polling never blanks or jumps the page), intervals and a ticking clock.
import { createContext } from 'preact';
import { useCallback, useContext, useEffect, useRef, useState } from 'preact/hooks';
import { getJson, type ApiError } from './api';

export interface SyncInfo {
  /** The account state's `updated_at`, or null before the first sync. */
  syncedAt: string | null;
  /** Changes whenever the open view should fetch its data again. */
  refreshKey: number;
}

export const SyncContext = createContext<SyncInfo>({ syncedAt: null, refreshKey: 0 });

export interface Loaded<T> {
  data: T | null;
  error: ApiError | null;
  /** True only until the first answer; later refetches keep showing the old data. */
  loading: boolean;
  /** When `data` arrived (milliseconds, this page's clock): countdowns run from here. */
  receivedAt: number;
  reload: () => void;
}

interface Answer {
  data: unknown;
  receivedAt: number;
}

// The last answer of every route this page asked, so a view opened again (a tab switch) shows at once
// while its fresh answer is fetched. One entry per address.
const lastAnswers = new Map<string, Answer>();

type LoadState<T> = { data: T | null; error: ApiError | null; loading: boolean; receivedAt: number };

function fromCache<T>(path: string | null): LoadState<T> {
  const kept = path === null ? undefined : lastAnswers.get(path);
  if (kept) return { data: kept.data as T, error: null, loading: false, receivedAt: kept.receivedAt };
  return { data: null, error: null, loading: path !== null, receivedAt: 0 };
}

export function useApi<T>(path: string | null): Loaded<T> {
  const { refreshKey } = useContext(SyncContext);
  const [manual, setManual] = useState(0);
  const [state, setState] = useState<LoadState<T>>(() => fromCache<T>(path));
  useEffect(() => {
    if (path === null) return;
    const abort = new AbortController();
    getJson<T>(path, abort.signal).then((res) => {
      if (abort.signal.aborted) return;
      if (res.ok) {
        const receivedAt = Date.now();
        lastAnswers.set(path, { data: res.data, receivedAt });
        setState({ data: res.data, error: null, loading: false, receivedAt });
      } else {
        lastAnswers.delete(path);
        setState({ data: null, error: res.error, loading: false, receivedAt: 0 });
      }
    });
    return () => abort.abort();
  }, [path, refreshKey, manual]);
  const reload = useCallback(() => setManual((n) => n + 1), []);
  return { ...state, reload };
}

export function useInterval(fn: () => void, ms: number | null): void {
  const saved = useRef(fn);
  saved.current = fn;
  useEffect(() => {
    if (ms === null) return;
    const id = setInterval(() => saved.current(), ms);
    return () => clearInterval(id);
  }, [ms]);
}

/**
 * How many of `total` items to render: `first` for the first paint, all of them from the frame after,
 * so a long page shows its top at once and fills in below. Starts over when `key` changes.
 */
export function useRevealed(total: number, first: number, key: unknown = null): number {
  const [all, setAll] = useState(false);
  useEffect(() => {
    setAll(false);
    let timer = 0;
    const frame = requestAnimationFrame(() => {
      timer = window.setTimeout(() => setAll(true), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [key]);
  return all ? total : Math.min(total, first);
}

/** The current time in milliseconds, updated every `ms`. */
export function useNow(ms = 1000): number {
  const [now, setNow] = useState(Date.now());
  useInterval(() => setNow(Date.now()), ms);
  return now;
}
