// The alerts bell in the top bar and the short in-page toasts for new alerts. The bell polls the app's
// alert feed, keeps the largest id it has seen and asks only for newer events; when the app restarts
// (its ids begin at 1 again) the page notices by `latest` being below its own and starts over.
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import {
  alertsPollMs, fetchAlerts, levelLook, mergeEvents, onPollNow, readSeen, writeSeen, type AlertEvent,
} from '../lib/alerts';
import { formatDateTime, formatRelative } from '../lib/format';
import { useInterval, useNow } from '../lib/hooks';
import { Badge } from './badge';
import { BellIcon, CloseIcon } from './icons';

const TOAST_MS = 7000;

function useAlertFeed(onNew: (events: AlertEvent[]) => void) {
  const [events, setEvents] = useState<AlertEvent[]>([]);
  const [seen, setSeen] = useState(readSeen);
  const largest = useRef(0);
  const first = useRef(true);
  const busy = useRef(false);
  const newRef = useRef(onNew);
  newRef.current = onNew;

  const poll = useCallback(async () => {
    if (busy.current) return;
    busy.current = true;
    try {
      const res = await fetchAlerts(largest.current);
      // No game data yet (the feed's route waits for it) or the app is away: try again next time.
      if (!res.ok) return;
      let fresh = res.data.events;
      if (res.data.latest < largest.current) {
        // The app started again: its ids run from 1 anew.
        largest.current = 0;
        const again = await fetchAlerts(0);
        if (!again.ok) return;
        fresh = again.data.events;
        setEvents([]);
        setSeen(0);
        writeSeen(0);
      }
      if (fresh.length) {
        largest.current = Math.max(largest.current, ...fresh.map((e) => e.id));
        setEvents((kept) => mergeEvents(kept, fresh));
        // What stood before the page opened is in the bell, not popped up again.
        if (!first.current) newRef.current(fresh);
      }
      first.current = false;
    } finally {
      busy.current = false;
    }
  }, []);

  useEffect(() => {
    poll();
    return onPollNow(poll);
  }, [poll]);
  useInterval(poll, alertsPollMs());

  const markSeen = useCallback(() => {
    setSeen(largest.current);
    writeSeen(largest.current);
  }, []);
  const unread = events.filter((e) => e.id > seen).length;
  return { events, unread, markSeen };
}

function AlertItem({ event, now }: { event: AlertEvent; now: number }) {
  const look = levelLook(event.level);
  // Never "in a moment": an event is at most as new as the page's clock.
  const when = new Date(Math.min(event.t * 1000, now)).toISOString();
  return (
    <li class={`alert-item alert-${look.status}`} data-alert-id={event.id} data-kind={event.kind}>
      <div class="alert-head">
        <Badge status={look.status}>{look.word}</Badge>
        <span class="alert-title">{event.title}</span>
        <time class="alert-time" dateTime={when} title={formatDateTime(when)}>
          {formatRelative(when, now)}
        </time>
      </div>
      <p class="alert-body">{event.body}</p>
    </li>
  );
}

function Toasts({ toasts, dismiss }: { toasts: AlertEvent[]; dismiss: (id: number) => void }) {
  return (
    <div class="alert-toasts" role="status" aria-live="polite" data-testid="alert-toasts">
      {toasts.map((e) => {
        const look = levelLook(e.level);
        return (
          <div class={`alert-toast alert-${look.status}`} key={e.id} data-alert-id={e.id}>
            <Badge status={look.status}>{look.word}</Badge>
            <div class="alert-toast-text">
              <strong>{e.title}</strong>
              <span>{e.body}</span>
            </div>
            <button type="button" class="icon-btn" aria-label={`Dismiss ${e.title}`} onClick={() => dismiss(e.id)}>
              <CloseIcon size={14} />
            </button>
          </div>
        );
      })}
    </div>
  );
}

export function AlertsBell() {
  const [open, setOpen] = useState(false);
  const [toasts, setToasts] = useState<AlertEvent[]>([]);
  const ref = useRef<HTMLDivElement>(null);
  useNow(30000);  // re-renders the times now and then
  const now = Date.now();

  const dismiss = useCallback((id: number) => setToasts((t) => t.filter((e) => e.id !== id)), []);
  const showToasts = useCallback(
    (fresh: AlertEvent[]) => {
      // The newest few, each for a short while.
      const shown = [...fresh].sort((a, b) => b.id - a.id).slice(0, 3);
      setToasts((t) => [...shown, ...t].slice(0, 3));
      for (const e of shown) window.setTimeout(() => dismiss(e.id), TOAST_MS);
    },
    [dismiss],
  );
  const { events, unread, markSeen } = useAlertFeed(showToasts);

  // Open, the bell counts everything as read, also what arrives while it is open.
  useEffect(() => {
    if (open) markSeen();
  }, [open, events, markSeen]);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (!ref.current?.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onDown);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const label = unread ? `Alerts, ${unread} unread` : 'Alerts';
  return (
    <div class="bell" ref={ref}>
      <button
        type="button"
        class="icon-btn bell-btn"
        aria-label={label}
        aria-expanded={open}
        aria-haspopup="dialog"
        title={label}
        data-testid="alerts-bell"
        onClick={() => setOpen((o) => !o)}
      >
        <BellIcon size={18} />
        {unread ? (
          <span class="bell-count" data-testid="alerts-unread" aria-hidden="true">
            {unread > 99 ? '99+' : unread}
          </span>
        ) : null}
      </button>
      {open ? (
        <div class="popover alerts-popover" role="dialog" aria-label="Alerts" data-testid="alerts-popover">
          <div class="popover-title">Alerts</div>
          {events.length ? (
            <ol class="alert-list">
              {events.map((e) => (
                <AlertItem key={e.id} event={e} now={now} />
              ))}
            </ol>
          ) : (
            <p class="muted">No alerts yet. Finished timers, faction warnings and new promo codes will show up here.</p>
          )}
          <a class="popover-link" href="#/settings/alerts" onClick={() => setOpen(false)}>
            Choose which alerts you get
          </a>
        </div>
      ) : null}
      <Toasts toasts={toasts} dismiss={dismiss} />
    </div>
  );
}
