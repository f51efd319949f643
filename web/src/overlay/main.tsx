// The overlay's widget pages (/ov/w.html?w=<name>): small see-through panels laid on the game by the
// overlay host. Each reports its content size to the host, drags by its header, and folds when the header
// is clicked without moving. Data comes from the dashboard API and refreshes after each sync.
import { render } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';
import { getJson } from '../lib/api';
import { host } from './host';
import { countdown } from './time';
import type { AlertEvent } from '../lib/alerts';

interface Job {
  what: string;
  ends_at: number;
  remaining: number;
}
interface Warning {
  faction: string;
  level: string;
  text: string;
}
interface MissionRow {
  id: number;
  name: string;
  status: string;
}
interface MissionStep {
  text: string;
  how: string[];
}

const name = new URLSearchParams(location.search).get('w') ?? 'timers';
// Alerts older than this stay off the game.
const ALERT_MAX_AGE_S = 15 * 60;

/** The sync time; pages reload their data when it changes. */
function useSynced(): string | null {
  const [synced, setSynced] = useState<string | null>(null);
  useEffect(() => {
    let alive = true;
    const poll = async () => {
      const r = await getJson<{ synced_at: string | null }>('/api/ping');
      if (alive && r.ok) setSynced(r.data.synced_at ?? '');
    };
    void poll();
    const t = setInterval(poll, 5000);
    return () => {
      alive = false;
      clearInterval(t);
    };
  }, []);
  return synced;
}

function useNow(everyMs: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const t = setInterval(() => setNow(Date.now()), everyMs);
    return () => clearInterval(t);
  }, [everyMs]);
  return now;
}

function Frame(props: { title: string; children: preact.ComponentChildren; folded: boolean; onFold: () => void }) {
  const press = async (e: PointerEvent) => {
    if (e.button !== 0) return;
    const r = await host.drag();
    if (!r.moved && !r.locked) props.onFold();
  };
  return (
    <section class={`ov-card${props.folded ? ' ov-folded' : ''}`} aria-label={props.title}>
      <header class="ov-head" onPointerDown={host.available() ? press : undefined}>
        <h1 class="ov-title">{props.title}</h1>
        {!host.available() ? (
          <button class="ov-fold" type="button" aria-expanded={!props.folded} onClick={props.onFold}>
            {props.folded ? 'Show' : 'Hide'}
          </button>
        ) : null}
      </header>
      {props.folded ? null : <div class="ov-content">{props.children}</div>}
    </section>
  );
}

function Timers({ folded, onFold }: { folded: boolean; onFold: () => void }) {
  const synced = useSynced();
  const now = useNow(1000);
  const [jobs, setJobs] = useState<{ what: string; ends: number }[] | null>(null);
  const [error, setError] = useState('');
  useEffect(() => {
    if (synced === null) return;
    void getJson<{ jobs?: Job[] }>('/api/overview').then((r) => {
      if (!r.ok) return setError(r.error.message);
      setError('');
      // Counted down on this clock from the remaining time the app computed.
      const at = Date.now();
      setJobs((r.data.jobs ?? []).map((j) => ({ what: j.what, ends: at + Math.max(0, j.remaining) * 1000 })));
    });
  }, [synced]);
  const list = (jobs ?? []).slice(0, 5);
  return (
    <Frame title="Timers" folded={folded} onFold={onFold}>
      {error ? <p class="ov-muted">{error}</p> : null}
      {!error && jobs !== null && !list.length ? <p class="ov-muted">No timers running.</p> : null}
      <ul class="ov-list">
        {list.map((j) => {
          const left = (j.ends - now) / 1000;
          return (
            <li key={j.what + j.ends} class="ov-row">
              <span class="ov-what">{j.what}</span>
              <span class={`ov-time${left <= 0 ? ' ov-done' : ''}`} data-testid="ov-countdown">
                {countdown(left)}
              </span>
            </li>
          );
        })}
      </ul>
    </Frame>
  );
}

function Alerts({ folded, onFold }: { folded: boolean; onFold: () => void }) {
  const [events, setEvents] = useState<AlertEvent[]>([]);
  const [warnings, setWarnings] = useState<Warning[]>([]);
  const now = useNow(15000);
  useEffect(() => {
    let alive = true;
    const poll = async () => {
      const r = await getJson<{ events?: AlertEvent[]; warnings?: Warning[] }>('/api/alerts?since=0');
      if (!alive || !r.ok) return;
      setEvents((r.data.events ?? []).slice(-3).reverse());
      setWarnings((r.data.warnings ?? []).slice(0, 2));
    };
    void poll();
    const t = setInterval(poll, 10000);
    return () => {
      alive = false;
      clearInterval(t);
    };
  }, []);
  const fresh = events.filter((e) => now / 1000 - e.t < ALERT_MAX_AGE_S);
  if (!fresh.length && !warnings.length) return null;  // nothing: the host keeps the widget hidden
  return (
    <Frame title="Alerts" folded={folded} onFold={onFold}>
      <ul class="ov-list">
        {warnings.map((w) => (
          <li key={w.faction + w.text} class={`ov-alert ov-${w.level}`}>
            <strong>{w.faction}</strong> {w.text}
          </li>
        ))}
        {fresh.map((e) => (
          <li key={e.id} class={`ov-alert ov-${e.level}`}>
            <strong>{e.title}</strong> {e.body}
          </li>
        ))}
      </ul>
    </Frame>
  );
}

function Mission({ folded, onFold }: { folded: boolean; onFold: () => void }) {
  const synced = useSynced();
  const [state, setState] = useState<{ name: string; step: MissionStep | null; more: number } | null>(null);
  const [error, setError] = useState('');
  useEffect(() => {
    if (synced === null) return;
    void (async () => {
      const list = await getJson<{ missions?: MissionRow[] }>('/api/missions');
      if (!list.ok) return setError(list.error.message);
      const active = (list.data.missions ?? []).filter((m) => m.status === 'active');
      if (!active.length) {
        setError('');
        return setState(null);
      }
      const detail = await getJson<{ name: string; steps?: MissionStep[] }>(`/api/mission/${active[0].id}`);
      if (!detail.ok) return setError(detail.error.message);
      setError('');
      setState({ name: detail.data.name, step: detail.data.steps?.[0] ?? null, more: active.length - 1 });
    })();
  }, [synced]);
  return (
    <Frame title="Mission" folded={folded} onFold={onFold}>
      {error ? <p class="ov-muted">{error}</p> : null}
      {!error && !state ? <p class="ov-muted">No active mission.</p> : null}
      {state ? (
        <div>
          <p class="ov-mission">{state.name}</p>
          {state.step ? <p class="ov-step">Next: {state.step.text}</p> : null}
          {state.step?.how?.[0] ? <p class="ov-muted">{state.step.how[0]}</p> : null}
          {state.more > 0 ? <p class="ov-muted">+{state.more} more active</p> : null}
        </div>
      ) : null}
    </Frame>
  );
}

function Fleet() {
  // Dragged like the other widgets; a press that doesn't move opens or closes the app panel.
  const press = async (e: PointerEvent) => {
    if (e.button !== 0) return;
    const r = await host.drag();
    if (!r.moved && !r.locked) void host.app(null, null);
  };
  return (
    <button
      class="ov-fleet"
      type="button"
      aria-label="Open Quenlow"
      title="Open Quenlow"
      onPointerDown={host.available() ? press : undefined}
      onClick={host.available() ? undefined : () => void host.app(null, null)}
    >
      Q
    </button>
  );
}

function AppPanel() {
  const [wide, setWide] = useState(false);
  const toggleWide = async () => setWide((await host.app('keep', !wide)).wide);
  return (
    <section class="ov-app" aria-label="Quenlow">
      <header class="ov-head ov-app-head">
        <h1 class="ov-title">Quenlow</h1>
        <button class="ov-fold" type="button" onClick={toggleWide}>{wide ? 'Narrow' : 'Wide'}</button>
        <button class="ov-fold" type="button" onClick={() => void host.app(false, null)}>Close</button>
      </header>
      <iframe class="ov-frame" src="/" title="Quenlow app" />
    </section>
  );
}

function Widget() {
  const root = useRef<HTMLDivElement>(null);
  const [folded, setFolded] = useState(false);
  const onFold = () => setFolded((f) => !f);
  // The host sizes the window to the content; an empty widget reports a height of 1 and is hidden.
  useEffect(() => {
    const el = root.current;
    if (!el) return;
    const report = () => {
      const r = el.getBoundingClientRect();
      host.size(Math.ceil(r.width), el.childElementCount ? Math.ceil(r.height) : 1);
    };
    const o = new ResizeObserver(report);
    o.observe(el);
    report();
    return () => o.disconnect();
  }, []);
  useEffect(() => {
    const onError = (e: ErrorEvent) => host.log(e.message);
    window.addEventListener('error', onError);
    return () => window.removeEventListener('error', onError);
  }, []);
  let body;
  if (name === 'timers') body = <Timers folded={folded} onFold={onFold} />;
  else if (name === 'alerts') body = <Alerts folded={folded} onFold={onFold} />;
  else if (name === 'mission') body = <Mission folded={folded} onFold={onFold} />;
  else if (name === 'fleet') body = <Fleet />;
  else body = <AppPanel />;
  return (
    <div ref={root} class={`ov-widget ov-${name}`} data-widget={name}>
      {body}
    </div>
  );
}

render(<Widget />, document.getElementById('widget')!);
