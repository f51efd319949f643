// The Settings page: every preference with inline checks, one save through
// POST /api/prefs showing what the app stored, plus the app's own settings.
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { getJson, postJson, type ApiError } from '../../lib/api';
import { formatTime } from '../../lib/format';
import { useInterval } from '../../lib/hooks';
import { PreviewContext } from '../../lib/preview';
import {
  changedKeys, fromDraft, PREF_KEYS, toDraft, validatePrefs, withDefaults,
  type Draft, type PrefKey, type Prefs,
} from '../../lib/prefs';
import { ErrorState, Skeleton } from '../../components/states';
import { CheckIcon, WarnIcon } from '../../components/icons';
import { AppearanceCard } from './appearance';
import { AccountCard, AlertsCard, AllianceCard, OverlayCard, PromoCard } from './sections';
import { AppCard, GameDataCard, type AppSettings } from './system';
import { SetupCard } from '../setup/card';
import { BackupCard } from './backup';
import { PhoneCard } from './phone';
import { WebsiteCard } from './website';

const SECTIONS = [
  ['refresh', 'Game data'],
  ['setup', 'Game connection'],
  ['website', 'Website'],
  ['appearance', 'Appearance'],
  ['alerts', 'Alerts'],
  ['alliance', 'Alliance events'],
  ['overlay', 'Overlay'],
  ['phone', 'Phone access'],
  ['account', 'Account details'],
  ['promo', 'Promo codes'],
  ['app', 'App'],
  ['backup', 'Backup and support'],
] as const;

const LABELS: Record<PrefKey, string> = {
  alerts: 'Pop-up notifications',
  alert_timer: 'Timer alerts',
  alert_faction: 'Faction alerts',
  alert_artifact: 'Artifact alerts',
  alert_boost: 'Boost alerts',
  alert_alliance: 'Alliance alerts',
  alert_promo: 'Promo code alerts',
  alert_mod: 'Mod update alerts',
  alliance_events: 'Alliance events',
  overlay_enabled: 'Overlay',
  overlay_opacity: 'Overlay opacity',
  overlay_layout: 'Widget positions',
  overlay_widgets: 'Overlay widgets',
  overlay_lock: 'Lock widget positions',
  hud_phone: 'Phone summary',
  archive_levels: 'Ship archive levels',
  syndicate_level: 'Syndicate level',
  promo_codes: 'Promo codes',
  refit_focus: 'Refit focus',
  choice_warnings: 'Story choice warnings',
  show_art: 'Game pictures',
  start_tab: 'Open on',
  theme: 'Colour theme',
  logo: 'Logo',
};

function describe(key: PrefKey, value: unknown): string {
  if (typeof value === 'boolean') return value ? 'on' : 'off';
  if (value === null) return key === 'theme' ? 'built-in' : key === 'logo' ? 'Quenlow' : 'none';
  if (Array.isArray(value)) return `${value.length} ${value.length === 1 ? 'entry' : 'entries'}`;
  if (key === 'theme') return 'custom colours';
  if (key === 'start_tab' && value === 'last') return 'last page';
  if (key === 'refit_focus' && value === '') return 'no focus';
  if (typeof value === 'object') {
    if (key === 'overlay_widgets') {
      const on = Object.entries(value as Record<string, boolean>).filter(([, v]) => v).map(([k]) => k);
      return on.length ? on.join(', ') : 'none';
    }
    const n = Object.keys(value as object).length;
    return `${n} ${n === 1 ? 'entry' : 'entries'}`;
  }
  return String(value);
}

// Unsaved edits survive a switch to another tab and back (not a reload).
let stash: { saved: string; draft: Draft } | null = null;
/** The last answer of /api/settings, shown while the page fetches it again. */
let lastSettings: AppSettings | null = null;

interface SaveResult {
  at: Date;
  changed: PrefKey[];
  /** Keys the app did not take as sent. */
  refused: PrefKey[];
  saved: Prefs;
}

export function SettingsPage({ section, prefs: shellPrefs }: { section: string | null; prefs: Prefs }) {
  const { preview, prefsSaved } = useContext(PreviewContext);
  // The page opens at once on the preferences the shell already holds and the last app settings seen;
  // the fresh answers then replace them.
  const [saved, setSaved] = useState<Prefs | null>(() => withDefaults(shellPrefs));
  const [draft, setDraft] = useState<Draft | null>(() => {
    const p = withDefaults(shellPrefs);
    const kept = stash && stash.saved === JSON.stringify(p) ? stash.draft : toDraft(p);
    stash = null;
    return kept;
  });
  const savedRef = useRef(saved);
  savedRef.current = saved;
  const [loadError, setLoadError] = useState<ApiError | null>(null);
  const [settings, setSettingsState] = useState<AppSettings | null>(lastSettings);
  const setSettings = useCallback((s: AppSettings) => {
    lastSettings = s;
    setSettingsState(s);
  }, []);
  const [settingsError, setSettingsError] = useState<ApiError | null>(null);
  const [saving, setSaving] = useState(false);
  const [result, setResult] = useState<SaveResult | null>(null);
  const [saveError, setSaveError] = useState<ApiError | null>(null);
  const scrolled = useRef<string | null>(null);

  const loadPrefs = useCallback(async () => {
    const res = await getJson<Prefs>('/api/prefs');
    if (!res.ok) return setLoadError(res.error);
    const p = withDefaults(res.data);
    setLoadError(null);
    // Unchanged since the page opened: the draft (and any edit already begun) stays.
    if (JSON.stringify(p) === JSON.stringify(savedRef.current)) return;
    setSaved(p);
    setDraft(toDraft(p));
  }, []);

  const loadSettings = useCallback(async () => {
    const res = await getJson<AppSettings>('/api/settings');
    if (res.ok) {
      setSettings(res.data);
      setSettingsError(null);
    } else setSettingsError(res.error);
  }, []);

  useEffect(() => {
    loadPrefs();
    loadSettings();
  }, []);
  // While a refresh runs its progress is polled every second; otherwise rarely.
  useInterval(loadSettings, settings?.refresh?.running ? 1000 : 15000);

  // Jump to a section named in the address ("#/settings/refresh").
  useEffect(() => {
    if (!section || !draft || !settings || scrolled.current === section) return;
    scrolled.current = section;
    document.getElementById(`settings-${section}`)?.scrollIntoView({ block: 'start' });
  }, [section, draft, settings]);

  // The section nav follows the scroll position. The last sections are too short to reach the top:
  // scrolled to the end, the one asked for (by the address or the menu) is current when it shows,
  // else the last one.
  const [inView, setInView] = useState<string | null>(section);
  const asked = useRef<string | null>(section);
  useEffect(() => {
    asked.current = section;
  }, [section]);
  const nav = useRef<HTMLElement>(null);
  useEffect(() => {
    const view = document.getElementById('view');
    if (!view || !draft) return;
    const onScroll = () => {
      const box = view.getBoundingClientRect();
      const top = box.top + 80;
      let current: string | null = SECTIONS[0][0];
      for (const [id] of SECTIONS) {
        const el = document.getElementById(`settings-${id}`);
        if (el && el.getBoundingClientRect().top <= top) current = id;
      }
      if (view.scrollTop > 0 && view.scrollTop + view.clientHeight >= view.scrollHeight - 2) {
        const wanted = asked.current ? document.getElementById(`settings-${asked.current}`) : null;
        const last = SECTIONS[SECTIONS.length - 1][0];
        current = wanted && wanted.getBoundingClientRect().top < box.bottom ? asked.current : last;
      }
      setInView(current);
    };
    onScroll();
    view.addEventListener('scroll', onScroll, { passive: true });
    return () => view.removeEventListener('scroll', onScroll);
  }, [!!draft, !!settings]);
  // Where the menu is a row that scrolls sideways, the current entry stays in sight.
  useEffect(() => {
    const row = nav.current;
    const link = row?.querySelector<HTMLElement>('a.is-active');
    if (!row || !link || row.scrollWidth <= row.clientWidth) return;
    // The sticky menu is the link's offset parent.
    const start = link.offsetLeft;
    if (start < row.scrollLeft || start + link.offsetWidth > row.scrollLeft + row.clientWidth) {
      row.scrollLeft = Math.max(0, start - (row.clientWidth - link.offsetWidth) / 2);
    }
  }, [inView, !!draft]);

  const problems = useMemo(() => (draft ? validatePrefs(draft) : {}), [draft]);
  const problemCount = Object.keys(problems).length;
  const pending = useMemo(() => {
    if (!draft || !saved) return [] as PrefKey[];
    try {
      return changedKeys(saved, fromDraft(draft));
    } catch {
      return PREF_KEYS;
    }
  }, [draft, saved]);

  // Live preview of theme and logo; the shell falls back to the saved ones when we leave.
  useEffect(() => {
    if (draft) preview({ theme: problems['theme.c1'] || problems['theme.c2'] || problems['theme.c3'] ? undefined : draft.theme, logo: draft.logo });
  }, [draft?.theme, draft?.logo, problemCount]);
  useEffect(() => () => preview({}), []);
  const latest = useRef({ saved, draft, pending });
  latest.current = { saved, draft, pending };
  useEffect(
    () => () => {
      const { saved: s, draft: d, pending: p } = latest.current;
      stash = s && d && p.length ? { saved: JSON.stringify(s), draft: d } : null;
    },
    [],
  );

  const set = useCallback(<K extends keyof Draft>(key: K, value: Draft[K]) => {
    setDraft((d) => (d ? { ...d, [key]: value } : d));
  }, []);

  const save = async () => {
    if (!draft || !saved || problemCount || !pending.length) return;
    const sent = fromDraft(draft);
    const body: Partial<Prefs> = {};
    for (const k of pending) (body as Record<string, unknown>)[k] = sent[k];
    setSaving(true);
    setSaveError(null);
    const res = await postJson<Prefs>('/api/prefs', body);
    setSaving(false);
    if (!res.ok) return setSaveError(res.error);
    const answer = withDefaults(res.data);
    const refused = pending.filter((k) => JSON.stringify(answer[k]) !== JSON.stringify(sent[k]));
    setResult({ at: new Date(), changed: pending, refused, saved: answer });
    setSaved(answer);
    setDraft(toDraft(answer));
    prefsSaved(answer);
  };

  const discard = () => {
    if (saved) setDraft(toDraft(saved));
  };

  if (loadError) return <ErrorState error={loadError} onRetry={loadPrefs} />;
  if (!draft || !saved) return <Skeleton rows={10} />;
  const props = { draft, set, problems };

  return (
    <div class="settings" data-testid="settings" data-start-tab={shellPrefs.start_tab}>
      <nav class="settings-nav" aria-label="Settings sections" ref={nav}>
        {SECTIONS.map(([id, label]) => (
          <a
            href={`#/settings/${id}`}
            class={inView === id ? 'is-active' : ''}
            aria-current={inView === id ? 'location' : undefined}
            onClick={(e) => {
              e.preventDefault();
              asked.current = id;
              history.replaceState(null, '', `#/settings/${id}`);
              document.getElementById(`settings-${id}`)?.scrollIntoView({ block: 'start', behavior: 'smooth' });
            }}
          >
            {label}
          </a>
        ))}
      </nav>
      <div class="settings-main">
        {result ? <SavedSummary result={result} onClose={() => setResult(null)} /> : null}
        {settings ? (
          <GameDataCard settings={settings} onChanged={loadSettings} />
        ) : settingsError ? (
          <ErrorState error={settingsError} onRetry={loadSettings} />
        ) : (
          <Skeleton rows={3} />
        )}
        <SetupCard />
        <WebsiteCard />
        <AppearanceCard {...props} />
        {/* The dashboard only answers on this computer, so the browser's system is the app's. */}
        <AlertsCard {...props} toasts={/Windows/.test(navigator.userAgent)} />
        <AllianceCard {...props} />
        <OverlayCard {...props} />
        <PhoneCard on={saved.hud_phone} />
        <AccountCard {...props} />
        <PromoCard {...props} />
        {settings ? <AppCard settings={settings} onChanged={loadSettings} /> : null}
        <BackupCard />
        <div class="savebar-space" />
      </div>
      <div class={`savebar${pending.length || saving || saveError ? ' is-open' : ''}`} role="region" aria-label="Unsaved changes" data-testid="savebar">
        <div class="savebar-text">
          {saveError ? (
            <span class="savebar-problem">
              <WarnIcon size={15} /> Not saved: {saveError.message}
            </span>
          ) : problemCount ? (
            <span class="savebar-problem">
              <WarnIcon size={15} /> Fix {problemCount === 1 ? 'the marked field' : `${problemCount} marked fields`} to save
            </span>
          ) : (
            <span>
              {pending.length} unsaved {pending.length === 1 ? 'change' : 'changes'}: {pending.map((k) => LABELS[k]).join(', ')}
            </span>
          )}
        </div>
        <button type="button" class="btn" onClick={discard} disabled={saving || !pending.length}>
          Discard
        </button>
        <button type="button" class="btn btn-primary" onClick={save} disabled={saving || problemCount > 0 || !pending.length} data-testid="save-prefs">
          {saving ? 'Saving…' : 'Save changes'}
        </button>
      </div>
    </div>
  );
}

function SavedSummary({ result, onClose }: { result: SaveResult; onClose: () => void }) {
  return (
    <div class={`saved-summary${result.refused.length ? ' has-refused' : ''}`} role="status" data-testid="saved-summary">
      <div class="saved-head">
        <CheckIcon size={16} />
        <strong>Saved at {formatTime(result.at)}.</strong>
        <span class="muted">The app now uses:</span>
        <button type="button" class="link-btn" onClick={onClose}>
          Dismiss
        </button>
      </div>
      <ul class="saved-list">
        {result.changed.map((k) => (
          <li data-key={k}>
            <span class="saved-key">{LABELS[k]}</span>
            <span class="saved-value">{describe(k, result.saved[k])}</span>
            {result.refused.includes(k) ? <span class="saved-refused">the app adjusted this value</span> : null}
          </li>
        ))}
      </ul>
    </div>
  );
}
