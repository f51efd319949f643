// The shapes of the /api/setup routes.
import type { RefreshStatus } from '../settings/system';

export interface SetupStatus {
  game_dir: string | null;
  game_found: boolean;
  mod_installed: boolean;
  settings_exists: boolean;
  connected: boolean;
  catalog: boolean;
  catalog_refresh: RefreshStatus;
  synced: boolean;
  synced_at: string | null;
  snippet: string;
  client_url: string;
  mod_url: string;
  data_dir: string;
  /** Whether this PC can show a folder picker (Windows). */
  browse: boolean;
  complete: boolean;
}

/** POST /api/setup/game_dir: whether the pasted folder holds the game. */
export interface GameDirAnswer {
  ok: boolean;
}

/** POST /api/setup/browse: the folder picked (null when cancelled) and whether it holds the game. */
export interface BrowseAnswer {
  path: string | null;
  ok: boolean;
}

/** POST /api/setup/connect: `error` when the settings file was left alone. */
export interface ConnectAnswer {
  ok: boolean;
  error?: string;
}
