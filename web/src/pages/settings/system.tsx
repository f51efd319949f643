// Settings that belong to the app rather than the player's preferences:
// the game data refresh, start with the computer, and the app's own facts.
import { useContext, useEffect, useState } from 'preact/hooks';
import { postJson, type ApiError } from '../../lib/api';
import { formatDateTime, formatNumber, formatRelative } from '../../lib/format';
import { useNow } from '../../lib/hooks';
import { PreviewContext } from '../../lib/preview';
import { parseProgress } from '../../lib/progress';
import { Badge } from '../../components/badge';
import { DownloadIcon } from '../../components/icons';
import { Card, Row } from './fields';

export interface RefreshStatus {
  running: boolean;
  last: number | null;
  ok: boolean | null;
  output: string;
  progress?: string;
}

/** The answer to POST /api/settings/refresh-catalog: false when a refresh was already running. */
export interface RefreshStarted {
  started: boolean;
}

/** The answer to POST /api/settings/autostart: whether the app starts with the computer now. */
export interface AutostartAnswer {
  autostart: boolean;
}

export interface AppSettings {
  autostart: boolean;
  refresh: RefreshStatus;
  show_art?: boolean;
  alerts?: boolean;
  synced_at: string | null;
  catalog_version: string | null;
  app_version: string;
  data_dir: string;
  has_state: boolean;
}

export function ProgressBar({ line }: { line: string | undefined }) {
  const p = parseProgress(line);
  const fraction = p?.fraction ?? null;
  return (
    <div class="refresh-progress panel-inset" data-testid="refresh-progress">
      <div class="refresh-progress-text">
        <span class="refresh-label">{p?.label || 'Starting…'}</span>
        {p?.done !== null && p?.done !== undefined && p.total !== null ? (
          <span class="num muted">
            {formatNumber(p.done)} / {formatNumber(p.total)} files
          </span>
        ) : null}
        {fraction !== null ? <span class="num">{Math.round(fraction * 100)}%</span> : null}
      </div>
      <div
        class={`bar${fraction === null ? ' bar-indeterminate' : ''}`}
        role="progressbar"
        aria-label="Game data download"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={fraction === null ? undefined : Math.round(fraction * 100)}
        aria-valuetext={p?.label}
      >
        <div class="bar-fill" style={fraction === null ? undefined : { width: `${fraction * 100}%` }} />
      </div>
    </div>
  );
}

export function GameDataCard({ settings, onChanged }: { settings: AppSettings; onChanged: () => void }) {
  const now = useNow(30000);
  const [note, setNote] = useState<string | null>(null);
  const [error, setError] = useState<ApiError | null>(null);
  const [busy, setBusy] = useState(false);
  const { refreshViews } = useContext(PreviewContext);
  const r = settings.refresh ?? { running: false, last: null, ok: null, output: '' };
  const [wasRunning, setWasRunning] = useState(r.running);

  useEffect(() => {
    // A refresh that just finished: the views may now have data.
    if (wasRunning && !r.running) refreshViews();
    setWasRunning(r.running);
  }, [r.running]);

  const start = async () => {
    setBusy(true);
    setError(null);
    const res = await postJson<RefreshStarted>('/api/settings/refresh-catalog');
    setBusy(false);
    if (!res.ok) return setError(res.error);
    setNote(res.data.started ? null : 'A refresh is already running; its progress is shown below.');
    onChanged();
  };

  const hasCatalog = !!settings.catalog_version;
  return (
    <Card
      id="refresh"
      title="Game data"
      intro="Missions, systems, ships and officers come from the game's public catalog. Refresh it after a game update."
      aside={
        <button type="button" class="btn btn-primary" onClick={start} disabled={busy || r.running} data-testid="refresh-catalog">
          <DownloadIcon size={15} />
          {r.running ? 'Refreshing…' : 'Refresh game data'}
        </button>
      }
    >
      <div class="facts">
        <div class="fact">
          <div class="fact-label">Catalog version</div>
          <div class="fact-value" data-testid="catalog-version">
            {hasCatalog ? settings.catalog_version : <Badge status="red">Not downloaded</Badge>}
          </div>
        </div>
        <div class="fact">
          <div class="fact-label">Last refresh</div>
          <div class="fact-value" data-testid="refresh-last">
            {r.last === null || r.last === undefined ? (
              <span class="muted">Not refreshed since the app started</span>
            ) : (
              <span title={formatDateTime(r.last)}>
                {r.ok ? <Badge status="green">Succeeded</Badge> : <Badge status="red">Failed</Badge>} {formatRelative(r.last, now)}
              </span>
            )}
          </div>
        </div>
      </div>
      {r.running ? <ProgressBar line={r.progress} /> : null}
      {note ? <p class="note">{note}</p> : null}
      {error ? <p class="field-problem">{error.message}</p> : null}
      {!r.running && r.ok === false ? (
        <div class="refresh-failure" data-testid="refresh-output">
          <p>
            The download did not finish, so the previous game data stays in use. Check the internet connection and try
            again. What the download reported:
          </p>
          <pre class="log">{r.output || '(no output)'}</pre>
        </div>
      ) : null}
      {!r.running && r.ok === true && r.output ? (
        <details class="log-details">
          <summary>Show the download log</summary>
          <pre class="log">{r.output}</pre>
        </details>
      ) : null}
    </Card>
  );
}

export function AppCard({ settings, onChanged }: { settings: AppSettings; onChanged: () => void }) {
  const [answer, setAnswer] = useState<{ text: string; bad: boolean } | null>(null);
  const [busy, setBusy] = useState(false);
  const toggle = async () => {
    const want = !settings.autostart;
    setBusy(true);
    const res = await postJson<AutostartAnswer>('/api/settings/autostart', { on: want });
    setBusy(false);
    if (!res.ok) setAnswer({ text: `Couldn't change it: ${res.error.message}`, bad: true });
    else if (res.data.autostart !== want)
      setAnswer({
        text: want ? 'This computer did not accept starting Quenlow with it.' : 'Start with the computer is still on.',
        bad: true,
      });
    else
      setAnswer({
        text: res.data.autostart ? 'Quenlow now starts in the background when you sign in.' : 'Quenlow no longer starts with the computer.',
        bad: false,
      });
    onChanged();
  };
  return (
    <Card id="app" title="App" intro="How Quenlow runs on this computer.">
      <Row label="Start with the computer" hint="Runs Quenlow in the background when you sign in, so every game session syncs.">
        <div class="control-stack">
          <button
            type="button"
            role="switch"
            class="switch"
            aria-checked={settings.autostart}
            disabled={busy}
            data-testid="autostart"
            onClick={toggle}
          >
            <span class="switch-track" aria-hidden="true">
              <span class="switch-thumb" />
            </span>
            <span class="switch-word">{settings.autostart ? 'On' : 'Off'}</span>
          </button>
        </div>
      </Row>
      {answer ? (
        <p class={answer.bad ? 'field-problem' : 'note note-ok'} data-testid="autostart-answer" role="status">
          {answer.text}
        </p>
      ) : null}
      <div class="facts">
        <div class="fact">
          <div class="fact-label">Version</div>
          <div class="fact-value num" data-testid="app-version">
            {settings.app_version}
          </div>
        </div>
        <div class="fact fact-wide">
          <div class="fact-label">Data folder</div>
          <div class="fact-value mono" data-testid="data-dir" title={settings.data_dir}>
            {settings.data_dir}
          </div>
        </div>
        <div class="fact">
          <div class="fact-label">Account data</div>
          <div class="fact-value">{settings.has_state ? <Badge status="green">Synced</Badge> : <Badge status="yellow">Waiting for the first sync</Badge>}</div>
        </div>
      </div>
    </Card>
  );
}
