// The overlay host's calls, offered to a widget page through the web view's message channel: the page
// posts {id, call, args}, the host answers {id, result}. In an ordinary browser there is no host: calls
// answer as if nothing moved, so the page still works on its own.

export interface DragResult {
  moved: boolean;
  locked?: boolean;
}
export interface AppState {
  open: boolean;
  wide: boolean;
}
export interface WidgetInfo {
  name: string;
  app_open: boolean;
  app_wide: boolean;
  locked: boolean;
}

interface WebView {
  postMessage(message: unknown): void;
  addEventListener(type: 'message', listener: (e: { data: unknown }) => void): void;
}

function webview(): WebView | null {
  const w = window as unknown as { chrome?: { webview?: WebView } };
  return w.chrome?.webview ?? null;
}

let nextId = 1;
const waiting = new Map<number, (result: unknown) => void>();
let listening = false;

function call<T>(name: string, args: unknown[], fallback: T): Promise<T> {
  const wv = webview();
  if (!wv) return Promise.resolve(fallback);
  if (!listening) {
    listening = true;
    wv.addEventListener('message', (e) => {
      const m = e.data as { id?: number; result?: unknown } | null;
      if (!m || typeof m.id !== 'number') return;
      const done = waiting.get(m.id);
      waiting.delete(m.id);
      done?.(m.result);
    });
  }
  const id = nextId++;
  return new Promise<T>((resolve) => {
    waiting.set(id, (r) => resolve((r ?? fallback) as T));
    wv.postMessage({ id, call: name, args });
  });
}

export const host = {
  available: () => webview() !== null,
  drag: () => call<DragResult>('drag', [], { moved: false }),
  size: (width: number, height: number) => void call<null>('size', [width, height], null),
  app: (open: boolean | 'keep' | null, wide: boolean | null) => call<AppState>('app', [open, wide], { open: false, wide: false }),
  log: (message: string) => void call<null>('log', [message], null),
  info: (name: string) => call<WidgetInfo>('info', [], { name, app_open: false, app_wide: false, locked: false }),
};
