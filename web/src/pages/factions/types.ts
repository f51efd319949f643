// The reply of /api/factions: one row per faction the account deals with, main factions first.

export interface FactionWarning {
  /** "serious" for a hostile faction, "warning" for a drop. */
  level: string;
  kind: string;
  text: string;
}

/** A mission to do now that raises the faction's reputation. */
export interface RaiseMission {
  id: number;
  name: string;
  amount: number;
  status: string;
  level: number;
}

export interface FactionRow {
  name: string;
  /** Reputation held; null when the account has no reputation resource for the faction. */
  rep: number | null;
  points: number | null;
  credits: number | null;
  tokens: number | null;
  elite: number | null;
  hostile: boolean;
  /** Reputation change over the last day and week; null without history. */
  change_24h: number | null;
  change_7d: number | null;
  /** Unix seconds of the oldest snapshot the changes and series come from. */
  history_since: number | null;
  /** [Unix seconds, reputation], oldest first. */
  series: [number, number][];
  warnings: FactionWarning[];
  /** The game's hint on earning points with the faction. */
  info: string | null;
  raise: RaiseMission[];
  /** Missions that raise it but can't be done yet. */
  raise_later: number;
}

export type FactionsView = FactionRow[];
