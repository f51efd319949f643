// The dashboard's tabs: the preference's TABS, then Settings.
import { TABS, type TabName } from './lib/prefs';

export type TabId = TabName | 'settings';

export interface TabInfo {
  id: TabId;
  label: string;
  /** The API route the view reads; null for Settings. */
  route: string | null;
  /** What the view will answer, shown until it lands. */
  promise: string;
}

const INFO: Record<TabName, Omit<TabInfo, 'id'>> = {
  overview: { label: 'Overview', route: '/api/overview', promise: 'Your account at a glance: what to do next, what is blocking you and the timers that are running.' },
  missions: { label: 'Missions', route: '/api/missions', promise: 'Every mission sorted into done, available now, later and never, with plain-language help for each step.' },
  station: { label: 'Station', route: '/api/station', promise: 'What each building needs for its next level and the shortest path to your next Ops level.' },
  research: { label: 'Research', route: '/api/research', promise: 'Which research you can start now, what the rest needs, and where to find the resources.' },
  ships: { label: 'Ships', route: '/api/ships', promise: 'Your fleet, each ship’s next tier and level, and what the upgrade costs.' },
  officers: { label: 'Officers', route: '/api/officers', promise: 'Your officers, their ranks and the shards they still need, with where to get them.' },
  factions: { label: 'Factions', route: '/api/factions', promise: 'Your standing with each faction and the missions and stores it opens or closes.' },
  alliance: { label: 'Alliance', route: '/api/alliance', promise: 'Your alliance at a glance, with the event schedule you keep in Settings.' },
  artifacts: { label: 'Artifacts', route: '/api/artifacts', promise: 'Artifacts you own, the next upgrade for each and the materials it needs.' },
  map: { label: 'Map', route: '/api/map', promise: 'The galaxy map with the systems you can reach and the missions waiting in them.' },
  builds: { label: 'Builds', route: '/api/builds', promise: 'Proven crew and ship builds, and how close your account is to each.' },
};

export const TAB_LIST: TabInfo[] = [
  ...TABS.map((id) => ({ id, ...INFO[id] })),
  { id: 'settings', label: 'Settings', route: null, promise: '' },
];

export const isTabId = (v: string): v is TabId => TAB_LIST.some((t) => t.id === v);

/** Key shortcuts: 1–9 and 0 for the first ten tabs, "-" for the eleventh, "=" for Settings. */
export const TAB_KEYS = ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '='];
