// The dashboard shell: starting screen, first-run setup, top bar, tab row and the open view.
import { render } from 'preact';
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { getJson } from './lib/api';
import { SyncContext, useInterval } from './lib/hooks';
import { DEFAULTS, withDefaults, type LogoName, type Prefs, type Theme } from './lib/prefs';
import { applyTheme } from './lib/theme';
import { TopBar } from './components/topbar';
import { TabBar } from './components/tabbar';
import { SkipLink } from './components/skip-link';
import { StartingScreen } from './pages/starting';
import { PlaceholderView } from './pages/placeholder';
import { SettingsPage } from './pages/settings';
import { MissionsPage } from './pages/missions';
import { StationPage } from './pages/station';
import { ResearchPage } from './pages/research';
import { OfficersPage } from './pages/officers';
import { ShipsPage } from './pages/ships';
import { ArtifactsPage } from './pages/artifacts';
import { FactionsPage } from './pages/factions';
import { SetupPage } from './pages/setup';
import type { SetupStatus } from './pages/setup/types';
import { OverviewPage } from './pages/overview';
import { WarningsBanner } from './components/warnings-banner';
import { isTabId, TAB_KEYS, TAB_LIST, type TabId } from './tabs';
import { PreviewContext } from './lib/preview';
import { anchorHistory, navigate, parseHash } from './lib/route';
import { GuideProvider } from './pages/guide';
import type { Ping, Ready } from './shell-types';

const READY_POLL_MS = 500;
const PING_POLL_MS = 4000;
const LAST_TAB_KEY = 'quenlow.lastTab';
/** Set when the player leaves setup for the dashboard: kept for this window only. */
const SETUP_SKIPPED_KEY = 'quenlow.setupSkipped';
const SETUP_HASH = '#/setup';

/** "#/settings/refresh" → tab "settings", section "refresh". */
function readHash(): { tab: TabId | null; section: string | null } {
  const { tab, section } = parseHash(location.hash);
  return { tab: isTabId(tab) ? tab : null, section };
}

function startTab(prefs: Prefs): TabId {
  if (prefs.start_tab !== 'last' && isTabId(prefs.start_tab)) return prefs.start_tab;
  const last = localStorage.getItem(LAST_TAB_KEY) ?? '';
  return isTabId(last) ? last : 'overview';
}

function isTyping(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  if (!el) return false;
  return el.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(el.tagName);
}

function App() {
  const [ready, setReady] = useState(false);
  const [step, setStep] = useState('');
  const [reachable, setReachable] = useState(true);
  const [prefs, setPrefs] = useState<Prefs | null>(null);
  const [preview, setPreview] = useState<{ theme?: Theme | null; logo?: LogoName | null }>({});
  const [tab, setTab] = useState<TabId | null>(null);
  const [section, setSection] = useState<string | null>(null);
  const [sync, setSync] = useState({ syncedAt: null as string | null, refreshKey: 0 });
  const build = useRef<string | null>(null);
  const lastSynced = useRef<string | null | undefined>(undefined);
  // The setup page: null until decided. It opens on "#/setup", and on a plain start while setup
  // isn't complete (an address naming a tab, or a skip earlier in this window, goes to the tab).
  const [setupOpen, setSetupOpen] = useState<boolean | null>(() =>
    location.hash.startsWith(SETUP_HASH) ? true : readHash().tab || sessionStorage.getItem(SETUP_SKIPPED_KEY) ? false : null,
  );

  useEffect(() => {
    if (setupOpen !== null) return;
    let stop = false;
    getJson<SetupStatus>('/api/setup/status').then((res) => {
      if (!stop) setSetupOpen(res.ok && !res.data.complete);
    });
    return () => {
      stop = true;
    };
  }, []);
  useEffect(() => {
    if (setupOpen && location.hash !== SETUP_HASH) history.replaceState(null, '', SETUP_HASH);
  }, [setupOpen]);
  const leaveSetup = useCallback(() => {
    sessionStorage.setItem(SETUP_SKIPPED_KEY, '1');
    setSetupOpen(false);
  }, []);

  // Readiness: poll until the warm-up is done. A server without the route counts as ready.
  useEffect(() => {
    let stop = false;
    let timer = 0;
    const poll = async () => {
      const res = await getJson<Ready>('/api/ready');
      if (stop) return;
      if (res.ok) {
        setReachable(true);
        if (res.data.ready) return setReady(true);
        setStep(res.data.step ?? '');
      } else if (res.error.status === 404) {
        return setReady(true);
      } else {
        setReachable(res.error.status !== 0);
      }
      timer = window.setTimeout(poll, READY_POLL_MS);
    };
    poll();
    return () => {
      stop = true;
      clearTimeout(timer);
    };
  }, []);

  // Preferences: theme, logo and start tab. Fetched at once so even the starting screen wears the theme.
  useEffect(() => {
    let stop = false;
    let timer = 0;
    const load = async () => {
      const res = await getJson<Prefs>('/api/prefs');
      if (stop) return;
      if (res.ok) setPrefs(withDefaults(res.data));
      else if (res.error.status === 0) timer = window.setTimeout(load, 1500);
      else setPrefs(structuredClone(DEFAULTS));
    };
    load();
    return () => {
      stop = true;
      clearTimeout(timer);
    };
  }, []);

  const theme = preview.theme !== undefined ? preview.theme : (prefs?.theme ?? null);
  const logo = preview.logo !== undefined ? preview.logo : (prefs?.logo ?? null);
  useEffect(() => applyTheme(theme), [theme]);

  // The first tab: the address wins, then the start tab preference. The address is then the one
  // source of the open tab and section (Back, Forward and links all change it).
  useEffect(() => {
    if (!prefs || tab || setupOpen !== false) return;
    const fromHash = readHash();
    const first = fromHash.tab ?? startTab(prefs);
    if (!fromHash.tab) navigate(`#/${first}`, { replace: true });
    else anchorHistory(`#/${startTab(prefs)}`);
    setTab(first);
    setSection(fromHash.section);
  }, [prefs, tab, setupOpen]);

  useEffect(() => {
    if (!tab || setupOpen !== false) return;
    // Leaving setup (opened from Settings) comes back to the tab it was opened from.
    if (location.hash.startsWith(SETUP_HASH)) navigate(`#/${tab}`, { replace: true });
    localStorage.setItem(LAST_TAB_KEY, tab);
    const info = TAB_LIST.find((t) => t.id === tab);
    document.title = info ? `${info.label} · Quenlow` : 'Quenlow';
  }, [tab, setupOpen]);

  useEffect(() => {
    const onHash = () => {
      if (location.hash.startsWith(SETUP_HASH)) return setSetupOpen(true);
      const h = readHash();
      if (h.tab) {
        setSetupOpen(false);
        setTab(h.tab);
        setSection(h.section);
      }
    };
    window.addEventListener('hashchange', onHash);
    window.addEventListener('popstate', onHash);
    return () => {
      window.removeEventListener('hashchange', onHash);
      window.removeEventListener('popstate', onHash);
    };
  }, []);

  // The key handler reads the tab through a ref, so quick repeated keys never act on a stale tab.
  const tabRef = useRef<TabId | null>(tab);
  tabRef.current = tab;
  const select = useCallback((id: TabId, focus = false) => {
    tabRef.current = id;
    navigate(`#/${id}`);
    if (focus) requestAnimationFrame(() => document.getElementById(`tab-${id}`)?.focus());
  }, []);

  // Keyboard: number keys pick a tab, arrows step through them, "/" focuses the filter.
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || e.ctrlKey || e.metaKey || e.altKey || isTyping(e.target)) return;
      const onTab = (e.target as HTMLElement | null)?.getAttribute?.('role') === 'tab';
      const index = TAB_LIST.findIndex((t) => t.id === tabRef.current);
      const keyIndex = TAB_KEYS.indexOf(e.key);
      if (keyIndex >= 0) {
        e.preventDefault();
        select(TAB_LIST[keyIndex].id, onTab);
      } else if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
        e.preventDefault();
        const next = (index + (e.key === 'ArrowRight' ? 1 : -1) + TAB_LIST.length) % TAB_LIST.length;
        select(TAB_LIST[next].id, onTab);
      } else if (onTab && (e.key === 'Home' || e.key === 'End')) {
        e.preventDefault();
        select(TAB_LIST[e.key === 'Home' ? 0 : TAB_LIST.length - 1].id, true);
      } else if (e.key === '/') {
        const filter = document.querySelector<HTMLInputElement>('#view [data-filter]');
        if (filter) {
          e.preventDefault();
          filter.focus();
        }
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [select]);

  // Ping: a new sync refetches the open view; a new build reloads the page.
  const ping = useCallback(async () => {
    const res = await getJson<Ping>('/api/ping');
    if (!res.ok) {
      if (res.error.status === 0) setReachable(false);
      return;
    }
    setReachable(true);
    const { synced_at, build: stamp } = res.data;
    if (build.current === null) build.current = stamp;
    else if (stamp && stamp !== build.current) {
      location.reload();
      return;
    }
    if (lastSynced.current === undefined) {
      lastSynced.current = synced_at ?? null;
      setSync((s) => ({ ...s, syncedAt: synced_at ?? null }));
    } else if ((synced_at ?? null) !== lastSynced.current) {
      lastSynced.current = synced_at ?? null;
      setSync((s) => ({ syncedAt: synced_at ?? null, refreshKey: s.refreshKey + 1 }));
    }
  }, []);
  useEffect(() => {
    ping();
  }, [ping]);
  useInterval(ping, PING_POLL_MS);

  const refreshViews = useCallback(() => setSync((s) => ({ ...s, refreshKey: s.refreshKey + 1 })), []);
  const previewApi = useMemo(
    () => ({ preview: setPreview, refreshViews, prefsSaved: (p: Prefs) => setPrefs(p) }),
    [refreshViews],
  );

  if (setupOpen) return <SetupPage logo={logo} onOpenDashboard={leaveSetup} />;
  if (setupOpen === null || !ready || !tab || !prefs) return <StartingScreen step={step} reachable={reachable} logo={logo} />;

  const info = TAB_LIST.find((t) => t.id === tab)!;
  return (
    <SyncContext.Provider value={sync}>
      <PreviewContext.Provider value={previewApi}>
        <GuideProvider>
          <div class="shell">
            <SkipLink target="view" />
            <TopBar syncedAt={sync.syncedAt} reachable={reachable} logo={logo} />
            <TabBar active={tab} onSelect={select} />
            <WarningsBanner />
            <main class="shell-main">
              <div id="view" class={`view view-${tab}`} role="tabpanel" aria-labelledby={`tab-${tab}`} data-view={tab}>
                <h1 class="visually-hidden">{info.label}</h1>
                {tab === 'settings' ? (
                  <SettingsPage section={section} prefs={prefs} />
                ) : tab === 'missions' ? (
                  <MissionsPage section={section} />
                ) : tab === 'station' ? (
                  <StationPage section={section} />
                ) : tab === 'research' ? (
                  <ResearchPage />
                ) : tab === 'overview' ? (
                  <OverviewPage />
                ) : tab === 'officers' ? (
                  <OfficersPage section={section} />
                ) : tab === 'ships' ? (
                  <ShipsPage />
                ) : tab === 'artifacts' ? (
                  <ArtifactsPage section={section} />
                ) : tab === 'factions' ? (
                  <FactionsPage />
                ) : (
                  <PlaceholderView key={tab} tab={info} />
                )}
              </div>
            </main>
          </div>
        </GuideProvider>
      </PreviewContext.Provider>
    </SyncContext.Provider>
  );
}

// The page's boot line goes first: render() would keep a node it cannot reuse.
const root = document.getElementById('app')!;
root.replaceChildren();
render(<App />, root);
