#!/usr/bin/env bash
# A first run from nothing, offline: a fresh data folder, a stand-in game folder and a local copy of
# the fan data site, then the app. Walk the setup page; play the game's first sync with the line printed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/debug}
ROOT=${SETUP_DEMO:-build/setup-demo}
rm -rf "$ROOT"
mkdir -p "$ROOT/data" "$ROOT/site"
ROOT=$(cd "$ROOT" && pwd)
export HOLLIN_DATA=$ROOT/data
GAME="$ROOT/Vorrakine Games/default/game"
"$BUILD/quenlow-gen-catalog" --out "$ROOT/site" --layout site --scale small >/dev/null
"$BUILD/quenlow-demo-seed" --fake-game "$GAME"
SITE_PORT=${SITE_PORT:-8279}
"$BUILD/quenlow-data-site" --root "$ROOT/site" --port "$SITE_PORT" >"$ROOT/site.log" 2>&1 &
SITE_PID=$!
trap 'kill "$SITE_PID" 2>/dev/null || true' EXIT
export HL_CATALOG_BASE="http://127.0.0.1:$SITE_PORT"
cat <<INFO
Fresh data folder: $HOLLIN_DATA
The game folder to paste in step 1: $GAME
Once connected, play the game's first sync:
  $BUILD/quenlow-modsim --game-dir "$GAME" --records 2000 --batches 3
Starting Quenlow; open http://127.0.0.1:${VRK_DASHBOARD_PORT:-8271}/ (Ctrl+C stops it)
INFO
"$BUILD/quenlow" "$@"
