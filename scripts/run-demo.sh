#!/usr/bin/env bash
# Seeds a demo data folder (sample catalog and account, first run only) and starts the app on it, with a
# stand-in of the web service so Settings → Website can connect this PC to a "web account".
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/debug}
DEMO_DATA=${DEMO_DATA:-build/demo-data}
mkdir -p "$DEMO_DATA"
export HOLLIN_DATA=$(cd "$DEMO_DATA" && pwd)
echo "Demo data folder: $HOLLIN_DATA"
"$BUILD/quenlow-demo-seed"

# A TSY_WEB_BASE given from outside is used as it is; otherwise the stand-in runs beside the app and
# approves a waiting PC after three polls (sooner when Connect is pressed on its approval page).
WEB_SERVICE_PORT=${WEB_SERVICE_PORT:-8278}
# The stand-in's server shares a port that is already taken rather than failing, so look first.
if [ -z "${TSY_WEB_BASE:-}" ] && (exec 3<>"/dev/tcp/127.0.0.1/$WEB_SERVICE_PORT") 2>/dev/null; then
  echo "Port $WEB_SERVICE_PORT is taken, so the stand-in web service isn't started (WEB_SERVICE_PORT picks another)." >&2
elif [ -z "${TSY_WEB_BASE:-}" ]; then
  WEB_LOG="$HOLLIN_DATA/web-service.log"
  "$BUILD/quenlow-web-service" --port "$WEB_SERVICE_PORT" >"$WEB_LOG" 2>&1 &
  WEB_PID=$!
  trap 'kill "$WEB_PID" 2>/dev/null || true' EXIT
  # It prints its address once it listens, or ends at once when it can't.
  for _ in $(seq 50); do
    grep -q ' at http' "$WEB_LOG" 2>/dev/null && break
    kill -0 "$WEB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if grep -q ' at http' "$WEB_LOG"; then
    export TSY_WEB_BASE=$(sed -n 's/.* at \(http[^ ]*\).*/\1/p' "$WEB_LOG" | head -1)
    echo "Stand-in web service: $TSY_WEB_BASE (Settings → Website connects to it)"
  else
    echo "The stand-in web service didn't start (see $WEB_LOG); Settings → Website won't reach it." >&2
  fi
fi

echo "Starting Quenlow; the dashboard is at http://127.0.0.1:${VRK_DASHBOARD_PORT:-8271}/ (Ctrl+C stops it)"
"$BUILD/quenlow" "$@"
