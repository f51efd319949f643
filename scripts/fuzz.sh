#!/usr/bin/env bash
# Runs the libFuzzer harnesses of build/fuzz (made by `make fuzz`), each for FUZZ_SECONDS with its
# seed corpus and dictionaries, FUZZ_PARALLEL at a time, at low priority. New inputs go to
# build/fuzz/corpus/<name> (the seed corpus in fuzz/corpus is only read), crashes to
# build/fuzz/crashes/<name>/, each run's output to build/fuzz/logs/<name>.log. Prints each harness's
# last figures (executions per second, coverage, features, corpus size) and fails when one found
# something.
#   scripts/fuzz.sh [harness...]     (default: all)
set -uo pipefail
cd "$(dirname "$0")/.."

FUZZ_BUILD=${FUZZ_BUILD:-build/fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-600}
FUZZ_PARALLEL=${FUZZ_PARALLEL:-2}
harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
  harnesses=($(ls fuzz/*_fuzz.cpp | sed 's|fuzz/||; s|_fuzz.cpp||'))
fi

declare -A dicts=(
  [receiver]="json http" [dashboard]="json http" [catalog]="json" [settings]="json"
  [mod_settings]="toml" [backup]="json" [json]="json"
)

run_one() {
  local name=$1
  local bin=$FUZZ_BUILD/fuzz_$name
  local dict=$FUZZ_BUILD/$name.dict
  mkdir -p "$FUZZ_BUILD/corpus/$name" "$FUZZ_BUILD/crashes/$name" "$FUZZ_BUILD/logs"
  : > "$dict"
  for d in ${dicts[$name]:-json}; do cat "fuzz/$d.dict" >> "$dict"; done
  # The dashboard writes a line to stderr for every failed request: close the target's own output
  # (libFuzzer keeps its reports).
  local mask=1
  [ "$name" = dashboard ] && mask=3
  nice -n 10 "$bin" -max_total_time="$FUZZ_SECONDS" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
    -close_fd_mask=$mask -dict="$dict" -artifact_prefix="$FUZZ_BUILD/crashes/$name/" \
    "$FUZZ_BUILD/corpus/$name" "fuzz/corpus/$name" > "$FUZZ_BUILD/logs/$name.log" 2>&1
  echo $? > "$FUZZ_BUILD/logs/$name.rc"
}

echo "fuzz: ${harnesses[*]} for ${FUZZ_SECONDS}s each, $FUZZ_PARALLEL at a time (logs in $FUZZ_BUILD/logs)"
running=0
for name in "${harnesses[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if ((running >= FUZZ_PARALLEL)); then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-14s %10s %8s %8s %8s %s\n' harness exec/s cov ft corpus result
for name in "${harnesses[@]}"; do
  log=$FUZZ_BUILD/logs/$name.log
  last=$(grep -aE '^#[0-9]+' "$log" | tail -1)
  execs=$(grep -a 'stat::number_of_executed_units' "$log" | awk '{print $2}')
  secs=$(grep -a 'stat::average_exec_per_sec' "$log" | awk '{print $2}')
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<< "$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<< "$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p' <<< "$last")
  rc=$(cat "$FUZZ_BUILD/logs/$name.rc" 2>/dev/null || echo "?")
  result="ok (${execs:-?} runs)"
  if [ "$rc" != 0 ] || ls "$FUZZ_BUILD/crashes/$name"/* >/dev/null 2>&1; then
    result="FOUND SOMETHING: see $log and $FUZZ_BUILD/crashes/$name/"
    failed=1
  fi
  printf '%-14s %10s %8s %8s %8s %s\n' "$name" "${secs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
done
exit $failed
