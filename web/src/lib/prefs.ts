// The player's preferences as the app stores them, with the same rules the app
// applies, so the Settings page can point at a bad value before saving it.

export const TABS = [
  'overview', 'missions', 'station', 'research', 'ships', 'officers',
  'factions', 'alliance', 'artifacts', 'map', 'builds',
] as const;
export type TabName = (typeof TABS)[number];

export const LOGOS = ['compass', 'codex', 'seal', 'horizon'] as const;
export type LogoName = (typeof LOGOS)[number];

export const REFIT_FOCUS = [
  '', 'armada', 'pve', 'pvp', 'cloak', 'mining', 'cargo', 'economy', 'travel', 'repair', 'station', 'hazards', 'combat',
] as const;

export const ALERT_SWITCHES = [
  ['alert_timer', 'Timers finished'],
  ['alert_faction', 'Faction standing warnings'],
  ['alert_artifact', 'Artifacts ready'],
  ['alert_boost', 'Boosts running out'],
  ['alert_alliance', 'Alliance events'],
  ['alert_promo', 'New promo codes'],
  ['alert_mod', 'Game mod updates'],
] as const;

export const OVERLAY_PLACED = ['fleet', 'timers', 'alerts', 'mission'] as const;

export interface Theme { c1: string; c2: string; c3: string }
export interface OverlaySpot { x: number; y: number; ax: 'l' | 'c' | 'r'; ay: 't' | 'b' }
export interface PromoCode { code: string; note: string; expires: string; redeemed: boolean }
export interface AllianceEvent { name: string; day: 'daily' | number; time: string; remind: number }

export interface Prefs {
  alerts: boolean;
  alert_timer: boolean;
  alert_faction: boolean;
  alert_artifact: boolean;
  alert_boost: boolean;
  alert_alliance: boolean;
  alert_promo: boolean;
  alert_mod: boolean;
  alliance_events: AllianceEvent[];
  overlay_enabled: boolean;
  overlay_opacity: number;
  overlay_layout: Record<string, OverlaySpot>;
  overlay_widgets: { timers: boolean; alerts: boolean; mission: boolean };
  overlay_lock: boolean;
  hud_phone: boolean;
  archive_levels: Record<string, number>;
  syndicate_level: number;
  promo_codes: PromoCode[];
  refit_focus: string;
  choice_warnings: boolean;
  show_art: boolean;
  start_tab: string;
  theme: Theme | null;
  logo: LogoName | null;
}

export const DEFAULTS: Prefs = {
  alerts: true,
  alert_timer: true,
  alert_faction: true,
  alert_artifact: true,
  alert_boost: true,
  alert_alliance: true,
  alert_promo: true,
  alert_mod: true,
  alliance_events: [],
  overlay_enabled: false,
  overlay_opacity: 70,
  overlay_layout: {},
  overlay_widgets: { timers: true, alerts: true, mission: true },
  overlay_lock: false,
  hud_phone: false,
  archive_levels: {},
  syndicate_level: 0,
  promo_codes: [],
  refit_focus: '',
  choice_warnings: true,
  show_art: true,
  start_tab: 'last',
  theme: null,
  logo: null,
};

export type PrefKey = keyof Prefs;
export const PREF_KEYS = Object.keys(DEFAULTS) as PrefKey[];

/** Fills in defaults for anything missing, so an older app's answer still renders. */
export function withDefaults(raw: unknown): Prefs {
  const out = structuredClone(DEFAULTS) as unknown as Record<string, unknown>;
  if (raw && typeof raw === 'object') {
    for (const key of PREF_KEYS) {
      if (key in (raw as object)) out[key] = (raw as Record<string, unknown>)[key];
    }
  }
  return out as unknown as Prefs;
}

export const WEEKDAYS = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'];

export const isWhole = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v);
export const HEX_COLOUR = /^#[0-9a-fA-F]{6}$/;
const TIME = /^([01]\d|2[0-3]):[0-5]\d$/;
const CODE = /^[A-Z0-9]{3,24}$/;
const DATE = /^\d{4}-\d{2}-\d{2}$/;

/** Problems by field path ("promo_codes.2.code"); an empty object means valid. */
export type Problems = Record<string, string>;

export function wholeInRange(value: unknown, min: number, max: number): string | null {
  if (!isWhole(value)) return `Enter a whole number from ${min} to ${max}.`;
  if (value < min || value > max) return `Must be from ${min} to ${max}.`;
  return null;
}

/** What the Settings form edits: the preferences, with ship archive levels as editable rows. */
export interface ArchiveRow { hull: string; level: number | string }
export type Draft = Omit<Prefs, 'archive_levels'> & { archive_levels: ArchiveRow[] };

export function toDraft(p: Prefs): Draft {
  return {
    ...structuredClone(p),
    archive_levels: Object.entries(p.archive_levels ?? {}).map(([hull, level]) => ({ hull, level })),
  };
}

/** The form's values in the app's shapes (numbers typed as text become numbers). */
export function fromDraft(d: Draft): Prefs {
  const levels: Record<string, number> = {};
  for (const row of d.archive_levels) levels[row.hull.trim()] = Number(row.level);
  return {
    ...structuredClone(d),
    archive_levels: levels,
    promo_codes: d.promo_codes.map((c) => ({ ...c, code: c.code.trim().toUpperCase() })),
    alliance_events: d.alliance_events.map((e) => ({ ...e, name: e.name.trim() })),
  };
}

export function validatePrefs(p: Draft): Problems {
  const problems: Problems = {};
  const put = (path: string, msg: string | null) => {
    if (msg) problems[path] = msg;
  };

  put('overlay_opacity', wholeInRange(p.overlay_opacity, 40, 100));
  put('syndicate_level', wholeInRange(p.syndicate_level, 0, 100));

  if (p.theme !== null) {
    for (const k of ['c1', 'c2', 'c3'] as const) {
      if (!HEX_COLOUR.test(p.theme[k] ?? '')) put(`theme.${k}`, 'Use # and six hexadecimal digits, e.g. #3a7bd5.');
    }
  }

  if (p.alliance_events.length > 30) put('alliance_events', 'At most 30 events.');
  p.alliance_events.forEach((e, i) => {
    const name = (e.name ?? '').trim();
    if (!name) put(`alliance_events.${i}.name`, 'Give the event a name.');
    else if (name.length > 60) put(`alliance_events.${i}.name`, 'At most 60 characters.');
    if (!TIME.test(e.time ?? '')) put(`alliance_events.${i}.time`, 'Use HH:MM on a 24-hour clock, e.g. 19:30.');
    if (!(e.day === 'daily' || (isWhole(e.day) && e.day >= 0 && e.day <= 6))) put(`alliance_events.${i}.day`, 'Pick a day.');
    put(`alliance_events.${i}.remind`, wholeInRange(e.remind, 0, 240));
  });

  if (p.promo_codes.length > 60) put('promo_codes', 'At most 60 codes.');
  const seen = new Set<string>();
  p.promo_codes.forEach((c, i) => {
    const code = (c.code ?? '').trim().toUpperCase();
    if (!CODE.test(code)) put(`promo_codes.${i}.code`, '3 to 24 letters or digits.');
    else if (seen.has(code)) put(`promo_codes.${i}.code`, 'This code is already in the list.');
    seen.add(code);
    if ((c.note ?? '').length > 120) put(`promo_codes.${i}.note`, 'At most 120 characters.');
    if (c.expires && !DATE.test(c.expires)) put(`promo_codes.${i}.expires`, 'Use a date like 2026-03-31, or leave empty.');
  });

  if (p.archive_levels.length > 500) put('archive_levels', 'At most 500 ships.');
  const seenHull = new Set<string>();
  p.archive_levels.forEach(({ hull: rawHull, level }, i) => {
    const hull = rawHull.trim();
    if (!/^\d+$/.test(hull)) put(`archive_levels.${i}.hull`, 'Ship hull ids are digits only.');
    if (seenHull.has(hull)) put(`archive_levels.${i}.hull`, 'This hull is already listed.');
    seenHull.add(hull);
    put(`archive_levels.${i}.level`, wholeInRange(level, 1, 100));
  });

  for (const [name, spot] of Object.entries(p.overlay_layout)) {
    for (const axis of ['x', 'y'] as const) {
      const v = spot[axis];
      if (typeof v !== 'number' || !Number.isFinite(v) || v < 0 || v > 1) put(`overlay_layout.${name}.${axis}`, 'A fraction from 0 to 1.');
    }
  }
  return problems;
}

/** Keys whose value differs between two preference objects. */
export function changedKeys(a: Prefs, b: Prefs): PrefKey[] {
  return PREF_KEYS.filter((k) => JSON.stringify(a[k]) !== JSON.stringify(b[k]));
}
