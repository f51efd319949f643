// Settings → Phone access: a read-only summary for a phone on the home network. The switch applies at
// once (the app starts or stops its phone server); the card shows the link with a QR code drawn here,
// makes a new link that retires the old one, and says why a phone can't connect when it can't.
import qrcode from 'qrcode-generator';
import { useCallback, useEffect, useMemo, useState } from 'preact/hooks';
import { getJson, postJson, type ApiError } from '../../lib/api';
import { useInterval } from '../../lib/hooks';
import { Badge } from '../../components/badge';
import { Card, Switch } from './fields';

/** The `phone` member of GET and POST /api/overlay. */
export interface PhoneStatus {
  on: boolean;
  /** Why the last start failed, as a sentence; null when it didn't. */
  error: string | null;
  port: number;
  /** The link a phone opens; null when off or when this PC has no home-network address. */
  url: string | null;
}

const POLL_MS = 15000;

// The last status seen, shown at once when Settings is opened again.
let lastStatus: PhoneStatus | null = null;
let lastWanted: boolean | null = null;

/** The link as a QR code, one SVG square a module, with the quiet zone scanners need. */
function QrCode({ text }: { text: string }) {
  const { size, path } = useMemo(() => {
    const qr = qrcode(0, 'M');
    qr.addData(text);
    qr.make();
    const n = qr.getModuleCount();
    let d = '';
    for (let r = 0; r < n; r++) for (let c = 0; c < n; c++) if (qr.isDark(r, c)) d += `M${c + 4} ${r + 4}h1v1h-1z`;
    return { size: n + 8, path: d };
  }, [text]);
  return (
    <svg class="phone-qr" viewBox={`0 0 ${size} ${size}`} role="img" aria-label="QR code of the phone link" data-testid="phone-qr" shape-rendering="crispEdges">
      <rect width={size} height={size} fill="#fff" />
      <path d={path} fill="#000" />
    </svg>
  );
}

function Link({ url, onNewLink, busy }: { url: string; onNewLink: () => void; busy: boolean }) {
  const [copied, setCopied] = useState<boolean | null>(null);
  useEffect(() => setCopied(null), [url]);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(url);
      setCopied(true);
    } catch {
      // No clipboard access (an older web view, a denied permission): the link can be selected by hand.
      setCopied(false);
    }
  };
  return (
    <div class="phone-link panel-inset" data-testid="phone-link-box">
      <QrCode text={url} />
      <div class="phone-link-text">
        <div class="fact-label" id="phone-link-label">
          Link for your phone
        </div>
        <a class="phone-url mono" href={url} target="_blank" rel="noreferrer" aria-describedby="phone-link-label" data-testid="phone-link">
          {url}
        </a>
        <p class="muted">Scan the code with the phone's camera, or send yourself the link. Anyone with the link on your network can see this summary.</p>
        <div class="phone-actions">
          <button type="button" class="btn btn-small" onClick={copy}>
            Copy link
          </button>
          <button type="button" class="btn btn-small" onClick={onNewLink} disabled={busy} data-testid="phone-new-link">
            {busy ? 'Making a new link…' : 'New link'}
          </button>
        </div>
        {copied === true ? (
          <p class="note note-ok" role="status">
            Copied to the clipboard.
          </p>
        ) : copied === false ? (
          <p class="note" role="status">
            The clipboard is not available here: select the link above and copy it.
          </p>
        ) : null}
      </div>
    </div>
  );
}

/** `on`: the saved preference, shown until the card has asked the app itself. */
export function PhoneCard({ on }: { on: boolean }) {
  const [status, setStatusState] = useState<PhoneStatus | null>(lastStatus);
  const [wanted, setWantedState] = useState<boolean>(lastWanted ?? on);
  const [loadError, setLoadError] = useState<ApiError | null>(null);
  const [requestError, setRequestError] = useState<ApiError | null>(null);
  const [busy, setBusy] = useState<'switch' | 'link' | null>(null);
  const [renewed, setRenewed] = useState(false);
  const setStatus = useCallback((s: PhoneStatus) => {
    lastStatus = s;
    setStatusState(s);
  }, []);
  const setWanted = useCallback((v: boolean) => {
    lastWanted = v;
    setWantedState(v);
  }, []);

  const load = useCallback(async () => {
    const [overlay, prefs] = await Promise.all([
      getJson<{ phone?: PhoneStatus }>('/api/overlay'),
      getJson<{ hud_phone?: boolean }>('/api/prefs'),
    ]);
    if (!overlay.ok) return setLoadError(overlay.error);
    if (!prefs.ok) return setLoadError(prefs.error);
    setLoadError(null);
    if (overlay.data.phone) setStatus(overlay.data.phone);
    setWanted(prefs.data.hud_phone === true);
  }, []);
  useEffect(() => {
    load();
  }, []);
  // The home-network address can come and go (a laptop joining Wi-Fi).
  useInterval(load, POLL_MS);

  const toggle = async (v: boolean) => {
    setBusy('switch');
    setRequestError(null);
    setRenewed(false);
    const saved = await postJson<{ hud_phone?: boolean }>('/api/prefs', { hud_phone: v });
    if (!saved.ok) {
      setBusy(null);
      return setRequestError(saved.error);
    }
    setWanted(saved.data.hud_phone === true);
    await load();
    setBusy(null);
  };

  const newLink = async () => {
    setBusy('link');
    setRequestError(null);
    const res = await postJson<{ phone?: PhoneStatus }>('/api/overlay', { action: 'new_link' });
    setBusy(null);
    if (!res.ok) return setRequestError(res.error);
    if (res.data.phone) setStatus(res.data.phone);
    setRenewed(true);
  };

  const windows = /Windows/.test(navigator.userAgent);
  // The switch and the facts keep their place while the status loads, so the page doesn't shift under
  // a section the address scrolled to.
  return (
    <Card
      id="phone"
      title="Phone access"
      intro="Glance at your timers, away teams, alliance events and active missions on a phone on your home network. The phone page only reads: it can't change anything here."
    >
      <Switch
        name="hud_phone"
        label="Phone access"
        hint={windows ? 'Applies at once. Windows may ask once whether to allow Quenlow on private networks.' : 'Applies at once.'}
        checked={wanted}
        disabled={busy === 'switch' || !status}
        onChange={toggle}
      />
      <div class="facts">
        <div class="fact">
          <div class="fact-label">Phone server</div>
          <div class="fact-value" data-testid="phone-state" data-on={status ? String(status.on) : undefined}>
            {!status ? (
              <span class="muted">Checking…</span>
            ) : status.on ? (
              <Badge status="green">Running</Badge>
            ) : status.error ? (
              <Badge status="red">Not running</Badge>
            ) : (
              <span class="muted">Off</span>
            )}
          </div>
        </div>
        <div class="fact">
          <div class="fact-label">Port</div>
          <div class="fact-value num">{status ? status.port : '…'}</div>
        </div>
      </div>
      {status?.error ? (
        <p class="field-problem" role="alert" data-testid="phone-error">
          {status.error} Close the other program or free the port, then switch phone access off and on again.
        </p>
      ) : null}
      {status?.on && status.url ? <Link url={status.url} onNewLink={newLink} busy={busy === 'link'} /> : null}
      {status?.on && !status.url ? (
        <p class="note" data-testid="phone-no-address">
          Phone access is on, but this PC has no address on a home network that a phone could reach. Connect it to
          your Wi-Fi or a network cable; the link shows here once it has one.
        </p>
      ) : null}
      {renewed && status?.url ? (
        <p class="note note-ok" role="status" data-testid="phone-renewed">
          New link made. Phones with the old link now see that it has expired; scan the new code on them.
        </p>
      ) : null}
      {requestError || loadError ? (
        <p class="field-problem" role="status">
          {(requestError ?? loadError)!.message}
        </p>
      ) : null}
    </Card>
  );
}
