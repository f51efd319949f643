// Settings → Website: connects this PC to the player's web account, so the mod sends its syncs there
// too. The app asks the website for a code, the player approves it there, and the app finishes by itself;
// this card shows where that stands and polls while it waits.
import { useCallback, useEffect, useState } from 'preact/hooks';
import { getJson, postJson, type ApiError } from '../../lib/api';
import { formatDateTime, formatDuration } from '../../lib/format';
import { useInterval, useNow } from '../../lib/hooks';
import { Badge } from '../../components/badge';
import { Card } from './fields';

export type WebpairState = 'idle' | 'starting' | 'waiting' | 'connected' | 'disconnected' | 'expired' | 'error';

/** GET /api/webpair, and the answer of each POST /api/webpair/<action>. */
export interface WebpairStatus {
  state: WebpairState;
  /** While waiting: the code to show, the approval page, seconds between polls and the end (Unix seconds). */
  display?: string | null;
  verify_url?: string;
  interval?: number;
  expires?: number;
  /** Once connected (Unix seconds). */
  connected_at?: number;
  /** On error: a sentence for the player. */
  error?: string;
  /** The web service the app talks to. */
  base: string;
  /** The web target's sync link in the mod's settings, or null when the mod doesn't sync to the website. */
  connected_to: string | null;
  /** Whether a code from the website's download or a connect link waits to be used. */
  pending_code: boolean;
}

const POLL_WAITING_MS = 2000;
const POLL_IDLE_MS = 15000;

// The last answer seen, shown at once when Settings is opened again.
let lastStatus: WebpairStatus | null = null;

const isBusy = (s: WebpairStatus | null) => s?.state === 'starting' || s?.state === 'waiting';

function Countdown({ expires }: { expires: number }) {
  const now = useNow(1000);
  const left = Math.ceil(expires - now / 1000);
  return (
    <p class="muted" data-testid="webpair-expires">
      {left > 0 ? (
        <>
          The code expires in <span class="num">{formatDuration(left)}</span>.
        </>
      ) : (
        'The code has expired.'
      )}
    </p>
  );
}

function Waiting({ status }: { status: WebpairStatus }) {
  if (status.state === 'starting')
    return (
      <div class="webpair-wait panel-inset" data-testid="webpair-waiting">
        <div class="setup-waiting">
          <span class="setup-pulse" aria-hidden="true" />
          <span>Asking the website for a code…</span>
        </div>
      </div>
    );
  return (
    <div class="webpair-wait panel-inset" data-testid="webpair-waiting">
      <div class="fact-label" id="webpair-code-label">
        Your code
      </div>
      <div class="webpair-code" aria-labelledby="webpair-code-label" data-testid="webpair-code">
        {status.display}
      </div>
      <p>
        {status.verify_url ? (
          <>
            Open the{' '}
            <a href={status.verify_url} target="_blank" rel="noreferrer" data-testid="webpair-approve">
              approval page
            </a>
          </>
        ) : (
          'Open the approval page'
        )}
        , sign in if it asks, check that it shows this code and press Connect there. This card finishes by itself.
      </p>
      {typeof status.expires === 'number' ? <Countdown expires={status.expires} /> : null}
    </div>
  );
}

/** What the last step came to, in words; nothing when the facts above say it all. */
function Outcome({ status, requestError }: { status: WebpairStatus; requestError: ApiError | null }) {
  if (requestError)
    return (
      <p class="field-problem" role="status" data-testid="webpair-message">
        {requestError.message}
      </p>
    );
  let text: string | null = null;
  let cls = 'note';
  if (status.state === 'error') {
    text = status.error || "Couldn't connect to the website.";
    cls = 'field-problem';
  } else if (status.state === 'connected' && status.connected_to) {
    text = 'Connected. The mod now sends your syncs to your web account too; a backup of its old settings is beside them in the game folder.';
    cls = 'note note-ok';
  } else if (status.state === 'disconnected' && !status.connected_to) {
    text = 'Disconnected. The mod no longer sends your syncs to the website.';
  } else if (status.state === 'expired') {
    text = 'The code expired before it was approved. Connect again for a new one.';
  }
  if (!text) return null;
  return (
    <p class={cls} role="status" data-testid="webpair-message">
      {text}
    </p>
  );
}

export function WebsiteCard() {
  const [status, setStatusState] = useState<WebpairStatus | null>(lastStatus);
  const setStatus = useCallback((s: WebpairStatus) => {
    lastStatus = s;
    setStatusState(s);
  }, []);
  const [loadError, setLoadError] = useState<ApiError | null>(null);
  const [requestError, setRequestError] = useState<ApiError | null>(null);
  const [sending, setSending] = useState(false);

  const load = useCallback(async () => {
    const res = await getJson<WebpairStatus>('/api/webpair');
    if (res.ok) {
      setStatus(res.data);
      setLoadError(null);
    } else setLoadError(res.error);
  }, []);
  useEffect(() => {
    load();
  }, []);
  // Quickly while a code waits for approval; otherwise now and then, for a code handed over by another start.
  useInterval(load, isBusy(status) ? POLL_WAITING_MS : POLL_IDLE_MS);

  const busy = isBusy(status);
  const connected = !!status?.connected_to;
  const action = busy ? 'cancel' : connected ? 'disconnect' : 'start';
  const send = async () => {
    if (sending || !status) return;
    setSending(true);
    setRequestError(null);
    const res = await postJson<WebpairStatus>(`/api/webpair/${action}`);
    setSending(false);
    if (res.ok) setStatus(res.data);
    else setRequestError(res.error);
  };

  const label = sending
    ? action === 'start'
      ? 'Connecting…'
      : action === 'cancel'
        ? 'Cancelling…'
        : 'Disconnecting…'
    : action === 'start'
      ? 'Connect to website'
      : action === 'cancel'
        ? 'Cancel'
        : 'Disconnect';

  return (
    <Card
      id="website"
      title="Website"
      intro="Connect this PC to your account on the website, so the mod sends your syncs there too. You approve it on the website: no password or token to copy."
      aside={
        // One button whose word follows the state, so focus stays on it as the state moves on; marked
        // rather than disabled while a request runs, as a disabled button would drop the focus.
        <button
          type="button"
          class={`btn${action === 'start' ? ' btn-primary' : ''}`}
          onClick={send}
          aria-disabled={sending || !status ? 'true' : undefined}
          data-testid="webpair-action"
          data-action={action}
        >
          {label}
        </button>
      }
    >
      {status ? (
        <>
          <div class="facts">
            <div class="fact">
              <div class="fact-label">Web account</div>
              <div class="fact-value" data-testid="webpair-state" data-state={status.state}>
                {connected ? (
                  <Badge status="green">Connected</Badge>
                ) : busy ? (
                  <Badge status="yellow">Waiting for approval</Badge>
                ) : (
                  <span class="muted">Not connected</span>
                )}
              </div>
            </div>
            {connected ? (
              <div class="fact fact-wide">
                <div class="fact-label">Sync link</div>
                <div class="fact-value mono" data-testid="webpair-link" title={status.connected_to ?? undefined}>
                  {status.connected_to}
                </div>
              </div>
            ) : null}
            {status.state === 'connected' && connected && typeof status.connected_at === 'number' ? (
              <div class="fact">
                <div class="fact-label">Connected</div>
                <div class="fact-value num">{formatDateTime(status.connected_at)}</div>
              </div>
            ) : null}
            <div class="fact">
              <div class="fact-label">Website</div>
              <div class="fact-value mono" data-testid="webpair-base">
                {status.base}
              </div>
            </div>
          </div>
          {busy ? <Waiting status={status} /> : null}
          <Outcome status={status} requestError={requestError} />
        </>
      ) : loadError ? (
        <p class="field-problem" role="status">
          {loadError.message}
        </p>
      ) : (
        <p class="muted">Checking…</p>
      )}
    </Card>
  );
}
