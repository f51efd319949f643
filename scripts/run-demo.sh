#!/usr/bin/env bash
# Seeds a demo data folder (sample catalog and account, first run only) and starts the app on it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/debug}
DEMO_DATA=${DEMO_DATA:-build/demo-data}
mkdir -p "$DEMO_DATA"
export HOLLIN_DATA=$(cd "$DEMO_DATA" && pwd)
echo "Demo data folder: $HOLLIN_DATA"
"$BUILD/quenlow-demo-seed"
echo "Starting Quenlow; the dashboard is at http://127.0.0.1:${VRK_DASHBOARD_PORT:-8271}/ (Ctrl+C stops it)"
exec "$BUILD/quenlow" "$@"
