// The one way pages talk to the dashboard API: JSON in, JSON out, and every
// failure handed back as an ApiError object instead of an exception.

export interface ApiError {
  /** HTTP status, or 0 when the app could not be reached at all. */
  status: number;
  /** The server's `error` member ("catalog_missing", "not found", ...) or a local code. */
  code: string;
  /** A sentence for the player. */
  message: string;
  /** The refusal's own JSON body, when it sent one (a form's error and suggestions). */
  body?: unknown;
}

export type ApiResult<T> = { ok: true; data: T } | { ok: false; error: ApiError };

export interface RequestOptions {
  method?: 'GET' | 'POST';
  body?: unknown;
  signal?: AbortSignal;
  timeoutMs?: number;
}

const DEFAULT_TIMEOUT_MS = 15000;

export function isCatalogMissing(error: ApiError | null | undefined): boolean {
  return !!error && error.status === 503 && error.code === 'catalog_missing';
}

function describe(status: number, code: string): string {
  if (status === 0) return 'The Quenlow app is not answering. Make sure it is running, then try again.';
  if (status === 503 && code === 'catalog_missing')
    return 'No game data yet. Download it from Settings → Refresh game data.';
  if (status === 404) return 'This information is not available.';
  if (status === 403) return 'The app refused the request because it did not come from the dashboard.';
  if (status >= 500) return `The app ran into a problem: ${code}`;
  return `The app answered with an error (${status}${code ? `: ${code}` : ''}).`;
}

export function apiError(status: number, code: string, message?: string): ApiError {
  return { status, code, message: message ?? describe(status, code) };
}

export async function request<T>(path: string, options: RequestOptions = {}): Promise<ApiResult<T>> {
  const method = options.method ?? (options.body === undefined ? 'GET' : 'POST');
  const timeout = new AbortController();
  const timer = setTimeout(() => timeout.abort(), options.timeoutMs ?? DEFAULT_TIMEOUT_MS);
  const onAbort = () => timeout.abort();
  options.signal?.addEventListener('abort', onAbort);
  try {
    const init: RequestInit = { method, signal: timeout.signal, cache: 'no-store' };
    if (method === 'POST') {
      init.headers = { 'Content-Type': 'application/json' };
      init.body = JSON.stringify(options.body ?? {});
    }
    let res: Response;
    try {
      res = await fetch(path, init);
    } catch {
      if (options.signal?.aborted) return { ok: false, error: apiError(0, 'aborted', 'Cancelled.') };
      return { ok: false, error: apiError(0, 'network') };
    }
    const text = await res.text().catch(() => '');
    let body: unknown = undefined;
    if (text) {
      try {
        body = JSON.parse(text);
      } catch {
        body = undefined;
      }
    }
    if (!res.ok) {
      const code =
        body && typeof body === 'object' && typeof (body as { error?: unknown }).error === 'string'
          ? (body as { error: string }).error
          : `http_${res.status}`;
      return { ok: false, error: { ...apiError(res.status, code), body } };
    }
    if (body === undefined) return { ok: false, error: apiError(res.status, 'bad_json', 'The app sent an answer the page could not read.') };
    return { ok: true, data: body as T };
  } finally {
    clearTimeout(timer);
    options.signal?.removeEventListener('abort', onAbort);
  }
}

export const getJson = <T>(path: string, signal?: AbortSignal) => request<T>(path, { signal });
export const postJson = <T>(path: string, body: unknown = {}) => request<T>(path, { method: 'POST', body });
