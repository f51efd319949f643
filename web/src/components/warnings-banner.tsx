// The warnings banner across the top of every page: the faction warnings that `/api/alerts` sends
// in `warnings` (hostile standing, reputation drops). Hidden while there are none, and while the
// app has no alerts route or cannot be reached: it never takes room for nothing.
import { useContext, useEffect, useState } from 'preact/hooks';
import { getJson } from '../lib/api';
import { SyncContext, useInterval } from '../lib/hooks';
import { WarnIcon } from './icons';

const POLL_MS = 15000;

export interface Warning {
  faction: string;
  level?: string;
  kind?: string;
  text: string;
}

interface AlertsAnswer {
  warnings?: Warning[];
}

export function WarningsBanner() {
  const { refreshKey } = useContext(SyncContext);
  const [warnings, setWarnings] = useState<Warning[]>([]);
  const load = async () => {
    const res = await getJson<AlertsAnswer>('/api/alerts');
    // A failed poll keeps what was shown: one dropped answer shouldn't flash the banner away.
    if (res.ok) setWarnings(Array.isArray(res.data.warnings) ? res.data.warnings : []);
  };
  useEffect(() => {
    load();
  }, [refreshKey]);
  useInterval(load, POLL_MS);
  // The slot stays in the page layout (a grid row) whether or not it shows anything.
  if (!warnings.length) return <div class="warnings-slot" />;
  return (
    <div class="warnings-slot warnings-banner" role="status" data-testid="warnings-banner">
      <WarnIcon size={16} />
      <ul class="warnings-list">
        {warnings.map((w, i) => (
          <li key={i} class={`warning warning-${w.level ?? 'info'}`}>
            <a href={`#/factions?open=${encodeURIComponent(w.faction)}`} data-faction-link={w.faction}>
              <strong>{w.faction}:</strong>
            </a>{' '}
            {w.text}
          </li>
        ))}
      </ul>
      <a class="st-inline-link" href="#/factions">
        Factions
      </a>
    </div>
  );
}
