#!/usr/bin/env bash
# Smoke test of the Windows programs under Wine, in a data folder whose path has non-ASCII letters:
# quenlow-receiver.exe takes a batch and writes state.json; then quenlow.exe --background serves the
# dashboard API and its own receiver on free ports, and sees the sync.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-env.sh

tmp=$(mktemp -d)
data="$tmp/Données-Ærø-数据"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
port=$(free_port)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

HOLLIN_DATA="Z:${data//\//\\}" VRK_RECEIVER_PORT=$port \
  wine64 "$WIN_BUILD/quenlow-receiver.exe" >"$tmp/out.txt" 2>"$tmp/err.txt" &
pid=$!

fail() { echo "windows-smoke: FAIL: $*" >&2; echo "--- stdout"; cat "$tmp/out.txt"; echo "--- stderr"; cat "$tmp/err.txt"; exit 1; }

for _ in $(seq 1 300); do
  curl -fsS "http://127.0.0.1:$port/" >/dev/null 2>&1 && break
  kill -0 "$pid" 2>/dev/null || fail "the receiver ended early"
  sleep 0.1
done
curl -fsS "http://127.0.0.1:$port/" >/dev/null || fail "the receiver did not answer on port $port"
[ -s "$data/token.txt" ] || fail "no token.txt in the data folder"
token=$(cat "$data/token.txt")

reply=$(curl -sS -X POST -H "vrk-sync-token: $token" -H "Content-Type: application/json" \
  --data '[{"type":"resource","rid":3,"amount":9},{"type":"officer","oid":1}]' "http://127.0.0.1:$port/")
[ "$reply" = '{"ok":true}' ] || fail "post answered: $reply"
[ -f "$data/state.json" ] || fail "no state.json"
python3 - "$data/state.json" <<'PY' || fail "state.json lacks the posted records"
import json, sys
state = json.load(open(sys.argv[1], encoding="utf-8"))
text = json.dumps(state)
assert '"rid": 3' in text and '"oid": 1' in text, text[:500]
PY
bad=$(curl -s -o /dev/null -w '%{http_code}' -X POST -H "vrk-sync-token: wrong" --data '[]' "http://127.0.0.1:$port/")
[ "$bad" = 401 ] || fail "a wrong token got $bad"
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
pid=""

# The whole app in its background role: no window, no tray, no dialogs.
receiver_port=$(free_port)
dashboard_port=$(free_port)
HOLLIN_DATA="Z:${data//\//\\}" VRK_RECEIVER_PORT=$receiver_port VRK_DASHBOARD_PORT=$dashboard_port \
  HL_NO_TRAY=1 HL_NO_WATCHER=1 wine64 "$WIN_BUILD/quenlow.exe" --background >"$tmp/out.txt" 2>"$tmp/err.txt" &
pid=$!
for _ in $(seq 1 300); do
  curl -fsS "http://127.0.0.1:$dashboard_port/api/version" >/dev/null 2>&1 && break
  kill -0 "$pid" 2>/dev/null || fail "quenlow.exe ended early"
  sleep 0.1
done
version=$(curl -fsS "http://127.0.0.1:$dashboard_port/api/version") || fail "no dashboard on port $dashboard_port"
[ "$version" = '{"version":"1.3.0"}' ] || fail "/api/version answered: $version"
reply=$(curl -sS -X POST -H "vrk-sync-token: $token" -H "Content-Type: application/json" \
  --data '[{"type":"resource","rid":4,"amount":2}]' "http://127.0.0.1:$receiver_port/")
[ "$reply" = '{"ok":true}' ] || fail "the app's receiver answered: $reply"
ping=$(curl -fsS "http://127.0.0.1:$dashboard_port/api/ping") || fail "no /api/ping"
case "$ping" in *'"synced_at":"20'*) ;; *) fail "/api/ping has no sync time: $ping" ;; esac
grep -q "Dashboard listening on http://127.0.0.1:$dashboard_port/" "$data/app.log" || fail "app.log lacks the start lines"
echo "windows-smoke: ok (receiver and app under Wine, data folder $(basename "$data"))"
