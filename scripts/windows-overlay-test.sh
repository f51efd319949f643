#!/usr/bin/env bash
# The in-game overlay under Wine on a virtual display: a stand-in game window (the probe program, named
# as the game through TSY_OVERLAY_GAME) is opened while quenlow.exe runs with the overlay switched on;
# the controller starts the host, whose widget windows must sit at their spots on the game, follow it
# when it moves and resizes, hide while another window is in front, and go away with the game.
# Every wait polls with a deadline. A screenshot is kept as build/screenshots/overlay-wine.png.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-env.sh
command -v Xvfb >/dev/null || { echo "windows-overlay: Xvfb is missing (scripts/setup.sh installs it)" >&2; exit 1; }

tmp=$(mktemp -d)
data="$tmp/data"
mkdir -p "$data" build/screenshots
echo '{"overlay_enabled": true}' >"$data/settings.json"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
pids=()
xvfb=""
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true  # the host and every probe window end with the prefix's server
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() {
  echo "windows-overlay: FAIL: $*" >&2
  for f in "$tmp"/*.txt "$data/overlay.log" "$data/app.log"; do [ -f "$f" ] && { echo "--- $f"; tail -20 "$f"; }; done
  exit 1
}
# poll SECONDS COMMAND...: runs the command until it succeeds or the deadline passes.
poll() {
  local end=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $end ] || return 1; sleep 0.1; done
}

# A display of our own: the first free number from 90.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >"$tmp/xvfb.txt" 2>&1 &
xvfb=$!
poll 10 test -e "/tmp/.X11-unix/X$n" || fail "Xvfb didn't start"
export DISPLAY=":$n"
export TSY_OVERLAY_GAME=quenlow-overlay-probe.exe
probe() { wine64 "$WIN_BUILD/quenlow-overlay-probe.exe" "$@"; }

port=$(free_port)
HOLLIN_DATA="Z:${data//\//\\}" VRK_RECEIVER_PORT=$(free_port) VRK_DASHBOARD_PORT=$port HL_NO_TRAY=1 HL_NO_WATCHER=1 \
  wine64 "$WIN_BUILD/quenlow.exe" --background >"$tmp/app.txt" 2>&1 &
pids+=($!)
poll 60 curl -fsS "http://127.0.0.1:$port/api/version" || fail "quenlow.exe didn't answer"
status() { curl -fsS "http://127.0.0.1:$port/api/overlay"; }
[ "$(status | python3 -c 'import json,sys; print(json.load(sys.stdin)["open"])')" = False ] || fail "open before the game"

probe game >"$tmp/game.txt" 2>&1 &
game=$!
pids+=($game)
probe wait-placed 60 || fail "the widgets didn't appear on the game"
showing() { status | python3 -c 'import json,sys; s=json.load(sys.stdin); sys.exit(0 if s["open"] and s["showing"] and s["hotkey_ok"] is not None else 1)'; }
poll 15 showing || fail "no heartbeat from the host: $(status)"

probe move 300 200 1200 700 || fail "couldn't move the game window"
probe wait-placed 10 || fail "the widgets didn't follow the moved game"
probe move 150 100 800 500 || fail "couldn't resize the game window"
probe wait-placed 10 || fail "the widgets didn't follow the resized game"
probe shot "Z:${tmp//\//\\}\\shot.bmp" || fail "no screenshot"
python3 - "$tmp/shot.bmp" build/screenshots/overlay-wine.png <<'PY'
# A 24-bit bottom-up bitmap to PNG, with the standard library only.
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
off, = struct.unpack_from("<I", data, 10)
w, h = struct.unpack_from("<ii", data, 18)
stride = (w * 3 + 3) & ~3
rows = []
for y in range(h - 1, -1, -1):
    row = data[off + y * stride: off + y * stride + w * 3]
    rows.append(b"\0" + bytes(b for i in range(0, len(row), 3) for b in (row[i + 2], row[i + 1], row[i])))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PY

probe other >"$tmp/other.txt" 2>&1 &
pids+=($!)
probe wait-hidden 10 || fail "the widgets stayed over another program"
probe close "Other program"
probe front Vorrakine
probe wait-placed 10 || fail "the widgets didn't come back with the game in front"


probe close Vorrakine
wait "$game" 2>/dev/null || true
probe wait-gone 15 || fail "the host didn't stop when the game closed"
closed() { status | python3 -c 'import json,sys; sys.exit(0 if not json.load(sys.stdin)["open"] else 1)'; }
poll 10 closed || fail "the controller still reports the overlay open"
echo "windows-overlay: ok (widgets placed, followed the game, hid behind another program, left with the game)"
