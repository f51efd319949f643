// The phone's HUD page (hud.html on the phone server): the few things worth a glance while playing, read
// from /api/hud with the key in this page's own address. Countdowns tick here every second from the
// seconds the PC sent; the summary itself is asked for again every 15 seconds.
import { render } from 'preact';
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { getJson } from '../lib/api';
import { formatDuration, formatNumber, formatRelative, formatTime } from '../lib/format';
import { useNow } from '../lib/hooks';
import { Badge } from '../components/badge';
import type { HudSummary } from './types';

const POLL_MS = 15000;
const key = new URLSearchParams(location.search).get('k') ?? '';

/** The last summary and when it arrived (this phone's clock, milliseconds). */
interface Received {
  data: HudSummary;
  at: number;
}

type Trouble = 'offline' | 'failed';

interface HudState {
  hud: Received | null;
  /** The PC no longer takes this link's key. */
  expired: boolean;
  /** Why the last refresh brought nothing new; the last summary stays on screen. */
  trouble: Trouble | null;
  refreshing: boolean;
  refresh: () => void;
}

function useHud(): HudState {
  const [hud, setHud] = useState<Received | null>(null);
  const [expired, setExpired] = useState(false);
  const [trouble, setTrouble] = useState<Trouble | null>(null);
  const [refreshing, setRefreshing] = useState(true);
  const timer = useRef(0);
  const busy = useRef(false);
  const stopped = useRef(false);

  const poll = useCallback(async () => {
    if (busy.current || stopped.current) return;
    busy.current = true;
    clearTimeout(timer.current);
    setRefreshing(true);
    const res = await getJson<HudSummary>(`/api/hud?k=${encodeURIComponent(key)}`);
    busy.current = false;
    setRefreshing(false);
    if (res.ok) {
      setHud({ data: res.data, at: Date.now() });
      setTrouble(null);
    } else if (res.error.status === 403) {
      // A new link was made on the PC (or this one was never right): asking again can't help.
      stopped.current = true;
      setExpired(true);
      return;
    } else setTrouble(res.error.status === 0 ? 'offline' : 'failed');
    timer.current = window.setTimeout(poll, POLL_MS);
  }, []);

  useEffect(() => {
    void poll();
    // Phones stop timers in the background: back in sight, the page catches up at once.
    const onShow = () => {
      if (document.visibilityState === 'visible') void poll();
    };
    document.addEventListener('visibilitychange', onShow);
    return () => {
      document.removeEventListener('visibilitychange', onShow);
      clearTimeout(timer.current);
    };
  }, []);

  return { hud, expired, trouble, refreshing, refresh: poll };
}

/** Seconds left now, from the seconds left when the summary arrived. */
// The clock of the last tick can be a moment behind a summary that just arrived.
const leftNow = (left: number, hud: Received, now: number) => left - Math.floor(Math.max(0, now - hud.at) / 1000);

function Countdown({ left, done = 'Done' }: { left: number; done?: string }) {
  if (left <= 0)
    return (
      <span class="hud-time is-done" data-testid="hud-countdown">
        {done}
      </span>
    );
  return (
    <span class="hud-time num" data-testid="hud-countdown">
      {formatDuration(left)}
    </span>
  );
}

function Section({ title, id, count, children }: { title: string; id: string; count?: number; children: preact.ComponentChildren }) {
  return (
    <section class="hud-section" aria-labelledby={`hud-${id}`} data-testid={`hud-${id}`}>
      <h2 id={`hud-${id}`} class="hud-h2">
        {title}
        {count ? <span class="hud-count num">{count}</span> : null}
      </h2>
      {children}
    </section>
  );
}

function Empty({ children }: { children: preact.ComponentChildren }) {
  return <p class="hud-empty">{children}</p>;
}

function Summary({ hud, now }: { hud: Received; now: number }) {
  const d = hud.data;
  const left = (s: number) => leftNow(s, hud, now);
  const awayBack = d.away.next_left === null ? null : left(d.away.next_left);
  return (
    <>
      {d.warnings.length ? (
        <Section title="Faction warnings" id="warnings" count={d.warnings.length}>
          <ul class="hud-list">
            {d.warnings.map((w) => (
              <li class="hud-warning" key={w.faction + w.text}>
                <Badge status={w.level === 'serious' ? 'red' : 'yellow'}>{w.level === 'serious' ? 'Serious' : 'Warning'}</Badge>
                <span>
                  <strong>{w.faction}</strong>
                  {w.text ? ` ${w.text}` : null}
                </span>
              </li>
            ))}
          </ul>
        </Section>
      ) : null}

      <Section title="Next timers" id="timers">
        {d.timers.length ? (
          <ul class="hud-list">
            {d.timers.map((t) => (
              <li class="hud-row" key={t.what + t.ends_at}>
                <span class="hud-what">{t.what}</span>
                <Countdown left={left(t.left)} />
              </li>
            ))}
          </ul>
        ) : (
          <Empty>No timers running.</Empty>
        )}
      </Section>

      <Section title="Away teams" id="away">
        <div class="hud-facts">
          <div class="hud-fact">
            <span class="hud-fact-label">Out</span>
            <span class="hud-fact-value num" data-testid="hud-away-out">
              {formatNumber(d.away.out)}
            </span>
          </div>
          <div class="hud-fact">
            <span class="hud-fact-label">Next back</span>
            <span class="hud-fact-value" data-testid="hud-away-next">
              {awayBack === null ? <span class="hud-none">None out</span> : <Countdown left={awayBack} done="Back" />}
            </span>
          </div>
          <div class="hud-fact">
            <span class="hud-fact-label">To collect</span>
            <span class="hud-fact-value" data-testid="hud-away-ready">
              {d.away.ready ? <Badge status="green">{formatNumber(d.away.ready)}</Badge> : <span class="num">0</span>}
            </span>
          </div>
        </div>
      </Section>

      <Section title="Boosts ending soon" id="boosts">
        {d.boosts.length ? (
          <ul class="hud-list">
            {d.boosts.map((b) => (
              <li class="hud-row" key={b.name}>
                <span class="hud-what">{b.name}</span>
                <Countdown left={left(b.left)} done="Ended" />
              </li>
            ))}
          </ul>
        ) : (
          <Empty>No boost runs out in the next 6 hours.</Empty>
        )}
      </Section>

      <Section title="Alliance events" id="alliance">
        {d.alliance.length ? (
          <ul class="hud-list">
            {d.alliance.map((e) => (
              <li class="hud-row" key={e.name + e.when}>
                <span class="hud-what">
                  {e.name}
                  <span class="hud-sub">{e.when}</span>
                </span>
                <Countdown left={left(e.left)} done="Starting" />
              </li>
            ))}
          </ul>
        ) : (
          <Empty>No alliance events scheduled. Add them under Settings → Alliance events on the PC.</Empty>
        )}
      </Section>

      <Section title="Active missions" id="missions" count={d.missions.length}>
        {d.missions.length ? (
          <ul class="hud-list">
            {d.missions.map((m) => (
              <li class="hud-row" key={m.id}>
                <span class="hud-what">{m.name}</span>
                <span class="hud-level num">Level {m.level}</span>
              </li>
            ))}
          </ul>
        ) : (
          <Empty>No active missions.</Empty>
        )}
      </Section>
    </>
  );
}

function Expired() {
  return (
    <div class="hud-message" data-testid="hud-expired">
      <h2 class="hud-message-title">{key ? 'This link has expired' : 'This link is missing its key'}</h2>
      <p>Open Settings → Phone access in Quenlow on your PC for the new link, or scan its QR code with this phone.</p>
    </div>
  );
}

function Trouble({ trouble, hud }: { trouble: Trouble; hud: Received | null }) {
  const what =
    trouble === 'offline'
      ? "Couldn't refresh: the PC didn't answer. Check that Quenlow is running and this phone is on the same network."
      : "Couldn't refresh: the app on the PC ran into a problem putting the summary together.";
  return (
    <p class="hud-trouble" role="status" data-testid="hud-trouble">
      {what}
      {hud ? ` Showing what it sent at ${formatTime(new Date(hud.at))}.` : null}
    </p>
  );
}

function Hud() {
  const { hud, expired, trouble, refreshing, refresh } = useHud();
  const now = useNow(1000);
  const synced = hud?.data.synced_at
    ? // Measured on the PC's clock, which stamped both times.
      formatRelative(hud.data.synced_at, hud.data.now * 1000 + (now - hud.at))
    : null;
  return (
    <>
      <header class="hud-head">
        <h1 class="hud-title">Quenlow</h1>
        {hud && !expired ? (
          <p class="hud-meta" data-testid="hud-meta">
            <span class="num">Ops {hud.data.ops}</span>
            <span aria-hidden="true"> · </span>
            <span>{synced ? `synced ${synced}` : 'not synced yet'}</span>
          </p>
        ) : null}
      </header>
      <main class="hud-main" data-testid="hud" data-state={expired ? 'expired' : hud ? 'ready' : trouble ? 'trouble' : 'loading'}>
        {expired ? (
          <Expired />
        ) : (
          <>
            {trouble ? <Trouble trouble={trouble} hud={hud} /> : null}
            {hud ? (
              <Summary hud={hud} now={now} />
            ) : trouble ? null : (
              <p class="hud-empty" role="status">
                Loading…
              </p>
            )}
          </>
        )}
      </main>
      {expired ? null : (
        <footer class="hud-foot">
          <span>{hud ? `Updated ${formatTime(new Date(hud.at))} · refreshes every 15 seconds` : 'Refreshes every 15 seconds'}</span>
          <button type="button" class="btn btn-small" onClick={refresh} disabled={refreshing}>
            {refreshing ? 'Refreshing…' : 'Refresh now'}
          </button>
        </footer>
      )}
    </>
  );
}

const root = document.getElementById('hud-root')!;
root.textContent = '';
render(<Hud />, root);
