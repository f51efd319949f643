// The top bar: app name and logo, when the game last synced, and the alerts bell.
import { formatDateTime, formatRelative } from '../lib/format';
import { useNow } from '../lib/hooks';
import type { LogoName } from '../lib/prefs';
import { AlertsBell } from './alerts';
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
