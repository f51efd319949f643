// The first-run setup page: find the game, connect the mod, download the game data, wait for the
// first sync. Shown instead of the dashboard until setup is complete, and from Settings later.
// Every step shows its state and the one action that moves it on; the page polls the status, so
// the first sync turns the last step green by itself.
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import type { ComponentChildren } from 'preact';
import { getJson, postJson, type ApiError } from '../../lib/api';
import { formatDateTime } from '../../lib/format';
import { useInterval } from '../../lib/hooks';
import type { LogoName } from '../../lib/prefs';
import { Logo } from '../../components/logo';
import { Badge } from '../../components/badge';
import { ErrorState } from '../../components/states';
import { CheckIcon, DownloadIcon } from '../../components/icons';
import { ProgressBar } from '../settings/system';
import type { WebpairStatus } from '../settings/website';
import type { BrowseAnswer, ConnectAnswer, GameDirAnswer, SetupStatus } from './types';

const POLL_MS = 2000;
const POLL_FAST_MS = 1000;

type StepState = 'done' | 'current' | 'later';

function Step({ n, title, state, badge, children }: { n: number; title: string; state: StepState; badge: ComponentChildren; children: ComponentChildren }) {
  return (
    <li class={`setup-step is-${state}`} data-testid={`setup-step-${n}`} data-state={state} aria-current={state === 'current' ? 'step' : undefined}>
      <div class="setup-step-mark" aria-hidden="true">
        {state === 'done' ? <CheckIcon size={15} /> : n}
      </div>
      <div class="setup-step-main">
        <div class="setup-step-head">
          <h2>{title}</h2>
          {badge}
        </div>
        {children}
      </div>
    </li>
  );
}

function GameStep({ status, state, onChanged }: { status: SetupStatus; state: StepState; onChanged: () => void }) {
  const [path, setPath] = useState('');
  const [answer, setAnswer] = useState<{ text: string; bad: boolean } | null>(null);
  const [busy, setBusy] = useState(false);

  const usePath = async (e: Event) => {
    e.preventDefault();
    if (!path.trim()) return setAnswer({ text: 'Paste the folder that holds prime.exe first.', bad: true });
    setBusy(true);
    const res = await postJson<GameDirAnswer>('/api/setup/game_dir', { path });
    setBusy(false);
    if (!res.ok) return setAnswer({ text: res.error.message, bad: true });
    setAnswer(
      res.data.ok
        ? { text: 'Found the game in that folder.', bad: false }
        : { text: "That folder doesn't contain prime.exe (the game). Pick the folder the game runs from.", bad: true },
    );
    if (res.data.ok) setPath('');
    onChanged();
  };

  const pick = async () => {
    setBusy(true);
    setAnswer(null);
    const res = await postJson<BrowseAnswer>('/api/setup/browse');
    setBusy(false);
    if (!res.ok) return setAnswer({ text: res.error.message, bad: true });
    if (res.data.path === null) return setAnswer({ text: 'No folder was picked.', bad: true });
    setAnswer(
      res.data.ok
        ? { text: 'Found the game in that folder.', bad: false }
        : { text: `${res.data.path} doesn't contain prime.exe (the game). Pick the folder the game runs from.`, bad: true },
    );
    onChanged();
  };

  return (
    <Step
      n={1}
      title="Find the game"
      state={state}
      badge={status.game_found ? <Badge status="green">Found</Badge> : <Badge status="red">Not found</Badge>}
    >
      {status.game_found ? (
        <p class="setup-text">
          The game is in <code class="setup-path" data-testid="setup-game-dir">{status.game_dir}</code>.{' '}
          {status.mod_installed ? (
            <span>The Community Mod is installed there.</span>
          ) : (
            <span>
              The Community Mod (version.dll) isn't there yet: get it from the <a href={status.mod_url} target="_blank" rel="noreferrer">mod's release page</a> and
              put version.dll beside prime.exe.
            </span>
          )}
        </p>
      ) : (
        <p class="setup-text">
          Quenlow looked in the usual places and didn't find the game. Show it the folder that holds prime.exe. No game
          yet? Get the PC client from the <a href={status.client_url} target="_blank" rel="noreferrer">official site</a>.
        </p>
      )}
      <form class="setup-path-form" onSubmit={usePath}>
        <label for="setup-path" class="visually-hidden">
          Game folder
        </label>
        <input
          id="setup-path"
          class="input"
          type="text"
          spellcheck={false}
          autocomplete="off"
          placeholder={status.game_found ? 'Use another folder: paste its path' : 'Paste the game folder, e.g. C:\\Games\\Vorrakine\\Vorrakine\\default\\game'}
          value={path}
          onInput={(e) => setPath((e.target as HTMLInputElement).value)}
          data-testid="setup-path"
        />
        <button type="submit" class={`btn${status.game_found ? '' : ' btn-primary'}`} disabled={busy} data-testid="setup-use-path">
          Use this folder
        </button>
        {status.browse ? (
          <button type="button" class="btn" onClick={pick} disabled={busy} data-testid="setup-browse">
            Pick the folder…
          </button>
        ) : null}
      </form>
      {answer ? (
        <p class={answer.bad ? 'field-problem' : 'note note-ok'} role="status" data-testid="setup-path-answer">
          {answer.text}
        </p>
      ) : null}
    </Step>
  );
}

function Snippet({ text }: { text: string }) {
  const area = useRef<HTMLTextAreaElement>(null);
  const [copied, setCopied] = useState<string | null>(null);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(text);
      setCopied('Copied.');
    } catch {
      area.current?.select();
      setCopied(document.execCommand('copy') ? 'Copied.' : 'Select the text and copy it with Ctrl+C.');
    }
  };
  return (
    <details class="setup-manual">
      <summary>Set it up by hand instead</summary>
      <p class="setup-text">
        Open community_patch_settings.toml in the game folder with a text editor (with the game closed), and put these
        lines in place of its [sync] part:
      </p>
      <textarea ref={area} class="setup-snippet" readOnly rows={text.split('\n').length} aria-label="Settings for the mod" data-testid="setup-snippet" value={text} />
      <div class="setup-actions">
        <button type="button" class="btn btn-small" onClick={copy} data-testid="setup-copy">
          Copy
        </button>
        {copied ? (
          <span class="muted" role="status">
            {copied}
          </span>
        ) : null}
      </div>
    </details>
  );
}

function ConnectStep({ status, state, onChanged }: { status: SetupStatus; state: StepState; onChanged: () => void }) {
  const [answer, setAnswer] = useState<{ text: string; bad: boolean } | null>(null);
  const [busy, setBusy] = useState(false);
  const connect = async () => {
    setBusy(true);
    setAnswer(null);
    const res = await postJson<ConnectAnswer>('/api/setup/connect');
    setBusy(false);
    if (!res.ok) setAnswer({ text: res.error.message, bad: true });
    else if (res.data.error) setAnswer({ text: res.data.error, bad: true });
    else if (!res.data.ok)
      setAnswer({ text: "The mod's settings were written but still don't point at this app. Use the manual option below.", bad: true });
    else setAnswer({ text: 'Connected. A backup of your old settings is beside them in the game folder.', bad: false });
    onChanged();
  };
  return (
    <Step
      n={2}
      title="Connect the mod"
      state={state}
      badge={status.connected ? <Badge status="green">Connected</Badge> : <Badge status={status.game_found ? 'yellow' : 'locked'}>Not connected</Badge>}
    >
      <p class="setup-text">
        {status.connected
          ? 'The mod sends your account to this app. Connect again after you reinstall the mod or move the app.'
          : "Quenlow writes this app's address and your sync key into the mod's settings. Your own settings stay as they are, and a backup is kept."}
      </p>
      <div class="setup-actions">
        <button
          type="button"
          class={`btn${status.connected ? '' : ' btn-primary'}`}
          onClick={connect}
          disabled={busy || !status.game_found}
          data-testid="setup-connect"
        >
          {busy ? 'Connecting…' : status.connected ? 'Connect again' : 'Connect'}
        </button>
        {!status.game_found ? <span class="muted">Find the game first.</span> : null}
      </div>
      {answer ? (
        <p class={answer.bad ? 'field-problem' : 'note note-ok'} role="status" data-testid="setup-connect-answer">
          {answer.text}
        </p>
      ) : null}
      <Snippet text={status.snippet} />
    </Step>
  );
}

function CatalogStep({ status, state, onChanged }: { status: SetupStatus; state: StepState; onChanged: () => void }) {
  const [error, setError] = useState<ApiError | null>(null);
  const r = status.catalog_refresh;
  const start = async () => {
    setError(null);
    const res = await postJson<{ started: boolean }>('/api/setup/catalog');
    if (!res.ok) setError(res.error);
    onChanged();
  };
  return (
    <Step
      n={3}
      title="Download the game data"
      state={state}
      badge={
        r.running ? <Badge status="yellow">Downloading</Badge> : status.catalog ? <Badge status="green">Downloaded</Badge> : <Badge status="red">Not downloaded</Badge>
      }
    >
      <p class="setup-text">
        Missions, systems, ships and officers come from the game's public catalog. The download takes a minute or two.
      </p>
      {r.running ? <ProgressBar line={r.progress} /> : null}
      <div class="setup-actions">
        <button type="button" class={`btn${status.catalog ? '' : ' btn-primary'}`} onClick={start} disabled={r.running} data-testid="setup-catalog">
          <DownloadIcon size={15} />
          {r.running ? 'Downloading…' : status.catalog ? 'Download again' : 'Download game data'}
        </button>
      </div>
      {error ? <p class="field-problem">{error.message}</p> : null}
      {!r.running && r.ok === false ? (
        <p class="field-problem" data-testid="setup-catalog-failed">
          The download didn't finish. Check the internet connection and try again.
        </p>
      ) : null}
    </Step>
  );
}

function SyncStep({ status, state }: { status: SetupStatus; state: StepState }) {
  return (
    <Step
      n={4}
      title="First sync"
      state={state}
      badge={status.synced ? <Badge status="green">Received</Badge> : <Badge status="yellow">Waiting</Badge>}
    >
      {status.synced ? (
        <p class="setup-text" data-testid="setup-synced">
          Your account arrived{status.synced_at ? ` at ${formatDateTime(status.synced_at)}` : ''}.
        </p>
      ) : (
        <div class="setup-waiting" role="status" data-testid="setup-waiting">
          <span class="setup-pulse" aria-hidden="true" />
          <span>
            Waiting for your first sync. Start the game and log in{status.connected ? '' : ' once the mod is connected'}: the mod sends
            your account within a minute, and this step turns green by itself.
          </span>
        </div>
      )}
    </Step>
  );
}

export function SetupPage({ logo, onOpenDashboard }: { logo: LogoName | null; onOpenDashboard: () => void }) {
  const [status, setStatus] = useState<SetupStatus | null>(null);
  const [error, setError] = useState<ApiError | null>(null);
  // A connect code from the website's download waits until the mod is connected here.
  const [codeWaiting, setCodeWaiting] = useState(false);
  const load = useCallback(async () => {
    const [res, pairing] = await Promise.all([getJson<SetupStatus>('/api/setup/status'), getJson<WebpairStatus>('/api/webpair')]);
    if (pairing.ok) setCodeWaiting(pairing.data.pending_code);
    if (res.ok) {
      setStatus(res.data);
      setError(null);
    } else setError(res.error);
  }, []);
  useEffect(() => {
    load();
    document.title = 'Set up · Quenlow';
  }, [load]);
  useInterval(load, status?.catalog_refresh.running ? POLL_FAST_MS : POLL_MS);

  const steps: boolean[] = status ? [status.game_found, status.connected, status.catalog, status.synced] : [];
  const current = steps.findIndex((done) => !done);
  const stateOf = (i: number): StepState => (steps[i] ? 'done' : i === current ? 'current' : 'later');
  const done = steps.filter(Boolean).length;

  return (
    <main class="setup" data-testid="setup">
      <div class="setup-card">
        <header class="setup-head">
          <Logo name={logo} size={40} />
          <div>
            <h1>Set up Quenlow</h1>
            <p class="muted">Four steps connect the game to this app. Nothing to edit by hand.</p>
          </div>
          {status ? (
            <div class="setup-count" data-testid="setup-count">
              <span class="num">{done}</span> of 4 done
            </div>
          ) : null}
        </header>
        {error && !status ? <ErrorState error={error} onRetry={load} /> : null}
        {status ? (
          <>
            {status.complete ? (
              // "All set" only when every step is done: the data can be in while the mod still points
              // elsewhere, and then the next sync would never arrive.
              <div class="setup-done" role="status" data-testid="setup-complete" data-all-done={done === 4 ? 'true' : 'false'}>
                <CheckIcon size={18} />
                <span>
                  {done === 4
                    ? 'All set. Your account and the game data are in.'
                    : `Your account and the game data are in, but ${done === 3 ? 'one step still needs' : `${4 - done} steps still need`} you: finish ${done === 3 ? 'it' : 'them'} so the next syncs arrive.`}
                </span>
                <button type="button" class="btn btn-primary" onClick={onOpenDashboard} data-testid="setup-open-dashboard">
                  Open the dashboard
                </button>
              </div>
            ) : null}
            {codeWaiting ? (
              <p class="note" role="status" data-testid="setup-webpair-pending">
                A website connect code is waiting. Once the game is found and the mod connected, Quenlow uses it to connect
                this PC to your web account.
              </p>
            ) : null}
            <ol class="setup-steps">
              <GameStep status={status} state={stateOf(0)} onChanged={load} />
              <ConnectStep status={status} state={stateOf(1)} onChanged={load} />
              <CatalogStep status={status} state={stateOf(2)} onChanged={load} />
              <SyncStep status={status} state={stateOf(3)} />
            </ol>
            <footer class="setup-foot">
              <span class="muted">
                Your data stays on this PC, in <code class="setup-path">{status.data_dir}</code>.
              </span>
              <nav class="setup-links" aria-label="Downloads">
                <a href={status.client_url} target="_blank" rel="noreferrer">
                  Game client
                </a>
                <a href={status.mod_url} target="_blank" rel="noreferrer">
                  Community Mod releases
                </a>
              </nav>
              {status.complete ? null : (
                <button type="button" class="link-btn" onClick={onOpenDashboard} data-testid="setup-skip">
                  Skip for now
                </button>
              )}
            </footer>
          </>
        ) : null}
      </div>
    </main>
  );
}
