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
  reload: () => void;
}

export function useApi<T>(path: string | null): Loaded<T> {
  const { refreshKey } = useContext(SyncContext);
  const [manual, setManual] = useState(0);
  const [state, setState] = useState<{ data: T | null; error: ApiError | null; loading: boolean }>({
    data: null,
    error: null,
    loading: path !== null,
  });
  useEffect(() => {
    if (path === null) return;
    const abort = new AbortController();
    getJson<T>(path, abort.signal).then((res) => {
      if (abort.signal.aborted) return;
      setState(res.ok ? { data: res.data, error: null, loading: false } : { data: null, error: res.error, loading: false });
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

/** The current time in milliseconds, updated every `ms`. */
export function useNow(ms = 1000): number {
  const [now, setNow] = useState(Date.now());
  useInterval(() => setNow(Date.now()), ms);
  return now;
}
