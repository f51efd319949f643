#!/usr/bin/env bash
# The app window and the tray icon of the Windows build under Wine, on a virtual display (Xvfb). The
# WebView2 runtime doesn't work under Wine, so a stand-in runtime (tests/windows/fake_webview.cpp) sits
# where the registry says the installed one is:
#   1. no runtime in the registered folder: `--window` ends with code 3 and says why in window.log;
#   2. a runtime whose creation fails: the app starts its window process, which ends with code 3, and
#      the app falls back to an Edge window (test runs only log the browser they would start);
#   3. a runtime that never answers: the native window stays up with its title at the saved spot
#      (screenshot in build/screenshots/), a second start raises it instead of opening another, closing
#      it saves the spot and leaves the receiver answering, and the tray menu's Quit ends the app.
# Polls with deadlines; leaves no Xvfb, Wine or app process behind.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. scripts/windows-env.sh
for tool in Xvfb xwd; do
  command -v "$tool" >/dev/null || { echo "windows-window-test: $tool is missing (make windows installs it)" >&2; exit 1; }
done

tmp=$(mktemp -d)
probe() { wine64 "$WIN_BUILD/win_probe.exe" "$@" 2>/dev/null | tr -d '\r'; }
winpath() { local p; p=$(realpath -m "$1"); echo "Z:${p//\//\\}"; }
runtime_key='HKCU\Software\Microsoft\EdgeUpdate\ClientState\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
xvfb_pid="" app_pid=""
explorer_key='HKCU\Software\Wine\Explorer'
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  wine64 reg delete "$runtime_key" /f /reg:32 >/dev/null 2>&1 || true
  wine64 reg delete "$explorer_key" /v Desktop /f >/dev/null 2>&1 || true
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "windows-window-test: FAIL: $*" >&2
  for f in "$tmp"/data*/app.log "$tmp"/data*/window.log "$tmp"/*.txt; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 30 "$f"; }
  done
  exit 1
}
# until SECONDS COMMAND...: polls the command until it succeeds or the deadline passes.
until_ok() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
has() { grep -qF -- "$2" "$1" 2>/dev/null; }
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# A display of our own; Wine's desktop process must start on it, so no Wine process may be running yet.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$tmp/display.txt" 2>"$tmp/xvfb.txt" &
xvfb_pid=$!
until_ok 20 test -s "$tmp/display.txt" || fail "Xvfb didn't start"
export DISPLAY=":$(cat "$tmp/display.txt")"
# Wine's own desktop on the display, so windows get their frames and titles drawn (there is no X window
# manager) and the tray icon sits in its taskbar.
wine64 reg add "$explorer_key" /v Desktop /d Default /f >/dev/null 2>&1
wine64 reg add "$explorer_key\Desktops" /v Default /d 1600x1000 /f >/dev/null 2>&1
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

set_runtime() { wine64 reg add "$runtime_key" /v EBWebView /t REG_SZ /d "$(winpath "$1")" /f /reg:32 >/dev/null 2>&1; }
app_env() {  # data folder, then extra VAR=value pairs
  local data=$1; shift
  env HOLLIN_DATA="$(winpath "$data")" VRK_RECEIVER_PORT="$receiver_port" VRK_DASHBOARD_PORT="$dashboard_port" \
    HL_NO_WATCHER=1 HL_TEST_HOOKS=1 HL_WINDOW_WATCH_SECONDS=0.2 "$@"
}
receiver_port=$(free_port)
dashboard_port=$(free_port)

# 1. The registered runtime folder holds no runtime.
mkdir -p "$tmp/no-runtime" "$tmp/data1"
set_runtime "$tmp/no-runtime"
code=0
app_env "$tmp/data1" wine64 "$WIN_BUILD/quenlow.exe" --window >"$tmp/out1.txt" 2>&1 || code=$?
[ "$code" = 3 ] || fail "--window without a runtime ended with $code, not 3"
has "$tmp/data1/window.log" "App window failed: std::runtime_error: no WebView2 runtime found" ||
  fail "window.log doesn't say the runtime is missing"
[ ! -f "$tmp/data1/window.pid" ] || fail "window.pid left behind"

# 2. The runtime is there but can't create an environment: the app falls back to Edge.
set_runtime "$WIN_BUILD/fake-webview"
mkdir -p "$tmp/data2"
app_env "$tmp/data2" HL_NO_TRAY=1 QUENLOW_FAKE_WEBVIEW=fail wine64 "$WIN_BUILD/quenlow.exe" >"$tmp/out2.txt" 2>&1 &
app_pid=$!
until_ok 60 has "$tmp/data2/app.log" "The app window couldn't open (exit 3); using an Edge window instead." ||
  fail "no fallback after the window process failed"
until_ok 10 has "$tmp/data2/app.log" "Test run: not" || fail "the fallback opened no browser"
has "$tmp/data2/window.log" "the WebView2 environment couldn't be created" || fail "window.log lacks the reason"
kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null || true
app_pid=""
# Wine's server may hold the ended app's sockets a while: the next case has ports of its own.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
receiver_port=$(free_port)
dashboard_port=$(free_port)

# 3. A runtime that never answers: the native window stays up.
mkdir -p "$tmp/data3"
echo '{"window": {"x": 120, "y": 90, "w": 1000, "h": 700, "max": false}}' >"$tmp/data3/settings.json"
app_env "$tmp/data3" QUENLOW_FAKE_WEBVIEW=wait wine64 "$WIN_BUILD/quenlow.exe" >"$tmp/out3.txt" 2>&1 &
app_pid=$!
rect=$(probe wait-window Quenlow 60000) || fail "the app window didn't appear"
[ "$rect" = "120 90 1000 700" ] || fail "the window is at $rect, not at the saved spot 120 90 1000 700"
[ -s "$tmp/data3/window.pid" ] || fail "no window.pid"
until_ok 20 has "$tmp/data3/app.log" "Tray icon is up" || fail "no tray icon"
probe wait-tray 10000 || fail "no tray window"
mkdir -p build/screenshots
xwd -root -silent -display "$DISPLAY" -out "$tmp/shot.xwd" && scripts/xwd-to-png.py "$tmp/shot.xwd" build/screenshots/windows-app-window.png ||
  fail "no screenshot"

# A second start raises the open window and ends.
code=0
app_env "$tmp/data3" wine64 "$WIN_BUILD/quenlow.exe" >"$tmp/out4.txt" 2>&1 || code=$?
[ "$code" = 0 ] || fail "the second start ended with $code"
has "$tmp/data3/app.log" "Window already open; brought it to the front." || fail "the second start didn't raise the window"
[ "$(probe count Quenlow)" = 1 ] || fail "a second window opened"

# Closing the window saves its spot and leaves the app syncing.
probe close Quenlow || fail "couldn't ask the window to close"
until_ok 20 test ! -e "$tmp/data3/window.pid" || fail "window.pid is still there after the close"
python3 - "$tmp/data3/settings.json" <<'PY' || fail "the window's spot wasn't saved"
import json, sys
s = json.load(open(sys.argv[1], encoding="utf-8"))
assert s["window"] == {"x": 120, "y": 90, "w": 1000, "h": 700, "max": False}, s
PY
token=$(cat "$tmp/data3/token.txt")
reply=$(curl -sS -X POST -H "vrk-sync-token: $token" -H "Content-Type: application/json" \
  --data '[{"type":"resource","rid":5,"amount":1}]' "http://127.0.0.1:$receiver_port/") || true
[ "$reply" = '{"ok":true}' ] || fail "the receiver answered $reply after the window closed"
tray_hint() { python3 -c 'import json,sys; sys.exit(0 if json.load(open(sys.argv[1])).get("tray_hint_shown") is True else 1)' "$tmp/data3/settings.json"; }
until_ok 20 tray_hint || fail "the first close didn't show the tray notice"

# The tray menu's Quit ends the app.
how=$(probe tray-menu-quit 10000) || fail "the tray menu's Quit didn't work"
code=0
wait "$app_pid" || code=$?
app_pid=""
[ "$code" = 0 ] || fail "the app ended with $code after Quit"
has "$tmp/data3/app.log" "Quit from the tray" || fail "app.log lacks the Quit"
has "$tmp/data3/app.log" "App exiting" || fail "app.log lacks the exit"
echo "windows-window-test: ok (window at the saved spot, raised, closed, tray Quit by $how;" \
  "screenshot build/screenshots/windows-app-window.png)"
