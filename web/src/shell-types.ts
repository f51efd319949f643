// The shapes of the shell's own routes: /api/ready (the warm-up) and /api/ping (last sync, build).

export interface Ready {
  ready: boolean;
  /** What the warm-up is doing, for the starting screen. */
  step: string;
}

export interface Ping {
  synced_at: string | null;
  build: string;
}
