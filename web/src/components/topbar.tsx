// The top bar: app name and logo, when the game last synced, and the alerts bell.
import { useEffect, useRef, useState } from 'preact/hooks';
import { formatDateTime, formatRelative } from '../lib/format';
import { useNow } from '../lib/hooks';
import type { LogoName } from '../lib/prefs';
import { BellIcon } from './icons';
import { Logo } from './logo';

function SyncStatus({ syncedAt, reachable }: { syncedAt: string | null; reachable: boolean }) {
  const now = useNow(15000);
  let cls = 'sync-ok';
  let text: string;
  let title: string;
  if (!reachable) {
    cls = 'sync-bad';
    text = 'app not answering';
    title = 'The page cannot reach the Quenlow app. It keeps trying.';
  } else if (!syncedAt) {
    cls = 'sync-none';
    text = 'not synced yet';
    title = 'Start the game with the Quenlow mod to send your first sync.';
  } else {
    const age = (now - new Date(syncedAt).getTime()) / 1000;
    cls = age > 6 * 3600 ? 'sync-stale' : 'sync-ok';
    text = `synced ${formatRelative(syncedAt, now)}`;
    title = `Last sync ${formatDateTime(syncedAt)}`;
  }
  return (
    <div class={`sync-status ${cls}`} title={title} data-testid="sync-status">
      <span class="sync-dot" aria-hidden="true" />
      <span class="sync-text">{text}</span>
    </div>
  );
}

function AlertsBell() {
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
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
  return (
    <div class="bell" ref={ref}>
      <button
        type="button"
        class="icon-btn"
        aria-label="Alerts"
        aria-expanded={open}
        aria-haspopup="dialog"
        title="Alerts"
        onClick={() => setOpen((o) => !o)}
      >
        <BellIcon size={18} />
      </button>
      {open ? (
        <div class="popover" role="dialog" aria-label="Alerts">
          <div class="popover-title">Alerts</div>
          <p class="muted">No alerts yet. Finished timers, faction warnings and new promo codes will show up here.</p>
          <a class="popover-link" href="#/settings/alerts" onClick={() => setOpen(false)}>
            Choose which alerts you get
          </a>
        </div>
      ) : null}
    </div>
  );
}

export function TopBar({ syncedAt, reachable, logo }: { syncedAt: string | null; reachable: boolean; logo: LogoName | null }) {
  return (
    <header class="topbar">
      <a class="brand" href="#/overview" aria-label="Quenlow, go to Overview">
        <Logo name={logo} />
        <span class="brand-name">Quenlow</span>
      </a>
      <div class="topbar-spacer" />
      <SyncStatus syncedAt={syncedAt} reachable={reachable} />
      <AlertsBell />
    </header>
  );
}
