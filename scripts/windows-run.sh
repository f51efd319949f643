#!/usr/bin/env bash
# Runs one Windows program under Wine in the build's own prefix (CMake's emulator for the test programs).
set -euo pipefail
cd "$(dirname "$0")/.." && root=$PWD && cd - >/dev/null
WIN_BUILD=${WIN_BUILD:-build/windows}
WINEPREFIX=${WINEPREFIX:-$root/$WIN_BUILD/wineprefix}
cd "$root" && . scripts/windows-env.sh && cd - >/dev/null
exec wine64 "$@"
