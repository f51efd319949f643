// The HUD summary as GET /api/hud sends it, on the dashboard and on the phone server.

export interface HudTimer {
  what: string;
  /** Unix seconds. */
  ends_at: number;
  /** Whole seconds left when the summary was made. */
  left: number;
}

export interface HudSummary {
  ops: number;
  synced_at: string | null;
  /** When the summary was made, Unix seconds on the PC's clock. */
  now: number;
  timers: HudTimer[];
  away: { out: number; next_left: number | null; ready: number };
  boosts: { name: string; left: number }[];
  alliance: { name: string; when: string; left: number }[];
  warnings: { faction: string; level: string; text: string }[];
  missions: { id: number; name: string; level: number }[];
}
