#!/usr/bin/env bash
# Seeds a demo data folder (first run only) and starts the app on it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/debug}
DEMO_DATA=${DEMO_DATA:-build/demo-data}
mkdir -p "$DEMO_DATA"
export HOLLIN_DATA=$(cd "$DEMO_DATA" && pwd)
echo "Demo data folder: $HOLLIN_DATA"
exec "$BUILD/quenlow-receiver"
