#!/usr/bin/env bash
# Runs every benchmark program of a release build and prints their figures.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/release}
for src in bench/*.cpp; do
  name=$(basename "$src" .cpp)
  echo "== $name"
  "$BUILD/$name"
done
echo "== tab_switch (browser)"
QUENLOW_BIN_DIR="$BUILD" node bench/tab_switch.mjs
