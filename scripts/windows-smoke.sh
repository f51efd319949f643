#!/usr/bin/env bash
# Smoke test of quenlow-receiver.exe under Wine: a free port, a data folder whose path has non-ASCII
# letters, one posted batch, then state.json read back.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/windows-env.sh

tmp=$(mktemp -d)
data="$tmp/Données-Ærø-数据"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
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
echo "windows-smoke: ok (receiver under Wine, data folder $(basename "$data"))"
