// The dashboard's address: "#/<tab>[/<section>][?open=<id>]". The hash is the one place that says what
// is on screen, so reload keeps the view and the browser's Back and Forward step through tabs, sub-views
// and opened details like pages. Every change of view goes through here.
import { useCallback, useEffect, useState } from 'preact/hooks';

export interface Route {
  tab: string;
  section: string | null;
  /** The id of the detail open over the view (a mission, a research project), or null. */
  open: number | null;
}

/** The entry's history state: set on entries that opened a detail, so closing it can step back instead. */
interface EntryState {
  /** How many details were opened one from another to reach this entry. */
  quenlowDetail?: number;
}

export function parseHash(hash: string): Route {
  const text = hash.replace(/^#\/?/, '');
  const q = text.indexOf('?');
  const [tab = '', section = ''] = (q < 0 ? text : text.slice(0, q)).split('/');
  const raw = q < 0 ? null : new URLSearchParams(text.slice(q + 1)).get('open');
  const id = raw !== null && /^\d+$/.test(raw) ? Number(raw) : null;
  return { tab, section: section || null, open: id };
}

export function hashFor(route: { tab: string; section?: string | null; open?: number | null }): string {
  let out = `#/${route.tab}`;
  if (route.section) out += `/${route.section}`;
  if (route.open !== null && route.open !== undefined) out += `?open=${route.open}`;
  return out;
}

/** Announces a new address to everyone who follows it (replaceState and pushState fire no hashchange). */
function announce(): void {
  window.dispatchEvent(new HashChangeEvent('hashchange'));
}

/** Shows `hash`: a new history entry, or in place of the current one with `replace`. */
export function navigate(hash: string, options: { replace?: boolean; detail?: number } = {}): void {
  if (hash === location.hash && !options.replace) return;
  const state: EntryState | null = options.detail ? { quenlowDetail: options.detail } : null;
  if (options.replace) history.replaceState(state, '', hash);
  else history.pushState(state, '', hash);
  announce();
}

/**
 * The address the dashboard was opened at, kept behind a first entry for the start view: Back from a
 * linked mission then lands on the dashboard instead of leaving it.
 */
export function anchorHistory(startHash: string): void {
  const wanted = location.hash;
  if (!wanted || wanted === startHash) return;
  // Only on a fresh load: a reload or a step back into the page already has its entries.
  const nav = performance.getEntriesByType('navigation')[0] as PerformanceNavigationTiming | undefined;
  if (nav && nav.type !== 'navigate') return;
  history.replaceState(null, '', startHash);
  history.pushState(null, '', wanted);
}

function detailDepth(): number | null {
  const depth = (history.state as EntryState | null)?.quenlowDetail;
  return typeof depth === 'number' && depth > 0 ? depth : null;
}

/** Follows the address. */
export function useRoute(): Route {
  const [route, setRoute] = useState(() => parseHash(location.hash));
  useEffect(() => {
    const onChange = () =>
      setRoute((old) => {
        const next = parseHash(location.hash);
        return old.tab === next.tab && old.section === next.section && old.open === next.open ? old : next;
      });
    window.addEventListener('hashchange', onChange);
    window.addEventListener('popstate', onChange);
    return () => {
      window.removeEventListener('hashchange', onChange);
      window.removeEventListener('popstate', onChange);
    };
  }, []);
  return route;
}

/**
 * The detail open on this view, and how to open and close it. Opening adds a history entry; closing
 * steps back over the entry that opened it, or, for a detail the page was loaded with, replaces it.
 */
export function useOpenDetail(): [number | null, (id: number) => void, () => void] {
  const route = useRoute();
  const open = useCallback((id: number) => {
    const here = parseHash(location.hash);
    if (here.open === id) return;
    const depth = here.open === null ? 0 : (detailDepth() ?? 0);
    navigate(hashFor({ ...here, open: id }), { detail: depth + 1 });
  }, []);
  const close = useCallback(() => {
    const here = parseHash(location.hash);
    if (here.open === null) return;
    // Back over every detail opened from the view; a detail the page was loaded with is replaced.
    const depth = detailDepth();
    if (depth) history.go(-depth);
    else navigate(hashFor({ ...here, open: null }), { replace: true });
  }, []);
  return [route.open, open, close];
}
