// Backup and support: download the player's own data files as one ZIP, and copy the diagnostics
// report (versions and counts only) for a bug report.
import { useState } from 'preact/hooks';
import { DownloadIcon } from '../../components/icons';
import { Card, Row } from './fields';

type Copied = { state: 'copied' | 'manual' | 'failed'; text: string };

async function fetchText(path: string): Promise<{ ok: boolean; text: string }> {
  try {
    const res = await fetch(path, { cache: 'no-store' });
    return { ok: res.ok, text: await res.text() };
  } catch {
    return { ok: false, text: '' };
  }
}

export function BackupCard() {
  const [copied, setCopied] = useState<Copied | null>(null);
  const [busy, setBusy] = useState(false);
  const copy = async () => {
    setBusy(true);
    const res = await fetchText('/api/diagnostics');
    setBusy(false);
    if (!res.ok) return setCopied({ state: 'failed', text: '' });
    try {
      await navigator.clipboard.writeText(res.text);
      setCopied({ state: 'copied', text: res.text });
    } catch {
      // No clipboard access (an older web view, a denied permission): show it for copying by hand.
      setCopied({ state: 'manual', text: res.text });
    }
  };
  return (
    <Card id="backup" title="Backup and support" intro="Your own data files, and what to attach to a bug report.">
      <Row label="Download backup" hint="Your account state, sync log, settings and reported gates as one ZIP file. The sync token is never included.">
        <a class="btn" href="/api/export" download="hollin-backup.zip" data-testid="download-backup">
          <DownloadIcon size={15} /> Download backup
        </a>
      </Row>
      <Row label="Copy diagnostics" hint="Versions, record counts and recent errors, with no names, ids or tokens. Paste it into your bug report.">
        <button type="button" class="btn" onClick={copy} disabled={busy} data-testid="copy-diagnostics">
          {busy ? 'Copying…' : 'Copy diagnostics'}
        </button>
      </Row>
      {copied ? (
        <div role="status" data-testid="diagnostics-answer">
          {copied.state === 'copied' ? (
            <p class="note note-ok">Copied to the clipboard.</p>
          ) : copied.state === 'manual' ? (
            <p class="note">The clipboard is not available here: select the report below and copy it.</p>
          ) : (
            <p class="field-problem">The app did not give the report. Try again in a moment.</p>
          )}
          {copied.text ? (
            <textarea class="log diagnostics-text" readOnly rows={9} aria-label="Diagnostics report" value={copied.text} />
          ) : null}
        </div>
      ) : null}
    </Card>
  );
}
