// The alert feed as the page keeps it: polled from /api/alerts, newest first, with what the player
// has already seen.
import { getJson } from './api';

export interface AlertEvent {
  id: number;
  /** Unix seconds. */
  t: number;
  kind: string;
  title: string;
  body: string;
  level: string;
}

export interface AlertsAnswer {
  events: AlertEvent[];
  latest: number;
  warnings: unknown[];
}

/** The page keeps at most as many events as the app's feed holds. */
export const FEED_SIZE = 100;
const DEFAULT_POLL_MS = 15000;
const SEEN_KEY = 'quenlow.alertsSeen';
const POLL_KEY = 'quenlow.alertsPollMs';
const POLL_NOW = 'quenlow:alerts-poll';

/** How often the page asks: about every 15 s; `?alerts_poll=<ms>` or localStorage quenlow.alertsPollMs override it. */
export function alertsPollMs(): number {
  const raw = new URLSearchParams(location.search).get('alerts_poll') ?? localStorage.getItem(POLL_KEY);
  const ms = Number(raw);
  return raw && Number.isFinite(ms) && ms >= 100 ? ms : DEFAULT_POLL_MS;
}

/** Asks the bell to poll at once (after the page itself caused an alert, such as the test alert). */
export function pollAlertsNow(): void {
  window.dispatchEvent(new Event(POLL_NOW));
}

export function onPollNow(fn: () => void): () => void {
  window.addEventListener(POLL_NOW, fn);
  return () => window.removeEventListener(POLL_NOW, fn);
}

export function readSeen(): number {
  const n = Number(localStorage.getItem(SEEN_KEY));
  return Number.isFinite(n) && n > 0 ? n : 0;
}

export function writeSeen(id: number): void {
  localStorage.setItem(SEEN_KEY, String(id));
}

export const fetchAlerts = (since: number) => getJson<AlertsAnswer>(`/api/alerts?since=${since}`);

export type LevelLook = { status: 'info' | 'yellow' | 'red'; word: string };

/** Each level's colour (through the shared badge) and word. */
export function levelLook(level: string): LevelLook {
  if (level === 'serious') return { status: 'red', word: 'Serious' };
  if (level === 'warn' || level === 'warning') return { status: 'yellow', word: 'Warning' };
  return { status: 'info', word: 'Info' };
}

/**
 * Merges newly fetched events into the kept list (newest first, no repeats, at most FEED_SIZE).
 */
export function mergeEvents(kept: AlertEvent[], fresh: AlertEvent[]): AlertEvent[] {
  const byId = new Map<number, AlertEvent>();
  for (const e of [...kept, ...fresh]) byId.set(e.id, e);
  return [...byId.values()].sort((a, b) => b.id - a.id).slice(0, FEED_SIZE);
}
