#!/usr/bin/env bash
# Runs the Windows unit tests under Wine, then the receiver smoke test (headless: no window, no dialog),
# then the app window and tray tests on a virtual display of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-env.sh
status=0
wine64 "$WIN_BUILD/unit_tests.exe" ${GTEST_FILTER:+--gtest_filter="$GTEST_FILTER"} || status=1
scripts/windows-smoke.sh || status=1
scripts/windows-window-test.sh || status=1
scripts/windows-overlay-test.sh || status=1
wineserver -k 2>/dev/null || true  # nothing of ours keeps running in the prefix
exit $status
