// How the guide sorts a resource's help lines, and the addresses of its answers.

export type Tone = 'green' | 'yellow' | 'info';

/** A line about the player's own account ("You have ...", "You hold ..."): how it reads at a glance. */
export function ownLineTone(line: string): Tone {
  if (/\benough\b/i.test(line)) return 'green';
  if (/\byou need\b.*\bmore\b/i.test(line)) return 'yellow';
  return 'info';
}

/**
 * The tones of all the player's own lines together. When unopened tokens cover what is missing, the
 * shortfall in hand is a fact, not a warning: it reads as plain information beside the "enough".
 */
export function ownLineTones(lines: string[]): Tone[] {
  const tones = lines.map(ownLineTone);
  const covered = lines.some((l, i) => tones[i] === 'green' && /\btokens\b/i.test(l));
  return covered ? tones.map((t) => (t === 'yellow' ? 'info' : t)) : tones;
}

export type TipKind = 'mine' | 'hostiles' | 'missions' | 'boost' | 'game' | 'counter' | 'other';

export const TIP_WORD: Record<TipKind, string> = {
  mine: 'Mine',
  hostiles: 'Hostiles',
  missions: 'Missions',
  boost: 'Boost',
  game: 'Game',
  counter: 'Counter',
  other: 'Tip',
};

const KIND_PATTERNS: [RegExp, TipKind][] = [
  [/^(Mine it at|None of the \S+ systems|Mining can't)/, 'mine'],
  [/^Hostiles drop it/, 'hostiles'],
  [/^Missions that reward it/, 'missions'],
  [/^Best things you own for this:/, 'boost'],
  [/^The game says:/, 'game'],
  [/^This is a progress counter/, 'counter'],
];

export interface Tip {
  kind: TipKind;
  /** Set for an input of a conversion ("Corrupted Data: Mine it at ..."). */
  input: string | null;
  text: string;
  /** The separate items of a "Best things you own" line. */
  items: string[];
}

/** Sorts one help line: a known source, maybe prefixed by the conversion input it is about. */
export function classifyTip(line: string): Tip {
  const plain = (text: string, input: string | null): Tip | null => {
    for (const [re, kind] of KIND_PATTERNS) {
      if (!re.test(text)) continue;
      if (kind === 'boost') {
        const items = text.replace(/^Best things you own for this:\s*/, '').split(' · ').map((s) => s.trim()).filter(Boolean);
        return { kind, input, text, items };
      }
      return { kind, input, text, items: [] };
    }
    return null;
  };
  const direct = plain(line, null);
  if (direct) return direct;
  const m = /^([^:]{1,60}): (.+)$/s.exec(line);
  if (m) {
    const inner = plain(m[2], m[1]);
    if (inner) return inner;
  }
  return { kind: 'other', input: null, text: line, items: [] };
}

/** The account's own lines first (they begin with "You "), then the sources. */
export function splitTips(tips: string[]): { own: string[]; rest: Tip[] } {
  const own: string[] = [];
  const rest: Tip[] = [];
  for (const t of tips) {
    if (typeof t !== 'string' || !t.trim()) continue;
    if (t.startsWith('You ')) own.push(t);
    else rest.push(classifyTip(t));
  }
  return { own, rest };
}

/** The resource a mission step asks for, wherever the step carries it. */
export function stepResource(step: object): { id: number; need: number | null } | null {
  const s = step as Record<string, unknown>;
  const attrs = (s.attributes && typeof s.attributes === 'object' ? s.attributes : {}) as Record<string, unknown>;
  const id = s.resource_id ?? attrs.resource_id;
  const need = s.resource_amount ?? attrs.resource_amount;
  if (typeof id !== 'number' || !Number.isFinite(id) || id <= 0) return null;
  return { id, need: typeof need === 'number' && Number.isFinite(need) ? need : null };
}

/** The address of a resource's help. */
export function resourceHelpPath(id: number, need: number | null | undefined): string {
  const q = new URLSearchParams({ id: String(id) });
  if (need !== null && need !== undefined && Number.isFinite(need)) q.set('need', String(Math.round(need)));
  return `/api/resource_help?${q}`;
}

/** "#research_path/<id>" (also with a leading "/") → the research id. */
export function pathFromHash(hash: string): number | null {
  const m = /^#\/?research_path\/(\d+)$/.exec(hash);
  return m ? Number(m[1]) : null;
}
