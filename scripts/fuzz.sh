#!/usr/bin/env bash
# Runs every libFuzzer target (fuzz/*.cpp, built with clang, ASan + UBSan) and prints
# each one's executions and coverage.
#
#   scripts/fuzz.sh [SECONDS]          a long run: SECONDS per target (default 600) on all
#                                      cores (KORV_FUZZ_JOBS to use fewer); the corpus each
#                                      target grows is kept in build/fuzz-corpus/<target>,
#                                      seeded from fuzz/corpus, never in the source tree
#   scripts/fuzz.sh --short [SECONDS]  the test command's run: one process per target over
#                                      a throw-away copy of its seeds (default 20 s)
# A crash leaves its input in build/fuzz-corpus/crashes (long run) and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

short=0
if [ "${1:-}" = --short ]; then short=1; shift; fi
seconds=${1:-$([ $short = 1 ] && echo 20 || echo 600)}
jobs=${KORV_FUZZ_JOBS:-$(nproc)}

dir=build/fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKORV_FUZZ=ON -DKORV_TESTS=OFF -DKORV_WERROR=ON >/dev/null
cmake --build "$dir" -j "$jobs"

# "fuzz NAME: N executions, coverage C (F features), corpus K inputs" from a run's log.
report() {
  local name=$1 log=$2
  local last execs cov ft corp
  last=$(grep -aE '^#[0-9]+' "$log" | tail -1 || true)
  execs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+).*/\1/p' "$log" | tail -1)
  [ -n "$execs" ] || execs=$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$last")
  cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.*ft: ([0-9]+).*/\1/p' <<<"$last")
  corp=$(sed -nE 's/.*corp: ([0-9]+).*/\1/p' <<<"$last")
  echo "fuzz $name: ${execs:-?} executions, coverage ${cov:-?} (${ft:-?} features), corpus ${corp:-?} inputs"
}

status=0
for src in fuzz/*.cpp; do
  name=$(basename "$src" .cpp)
  seeds=fuzz/corpus/$name
  log=$dir/$name.log
  if [ $short = 1 ]; then
    work=$(mktemp -d)
    [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
    args=(-max_total_time="$seconds" -print_final_stats=1 "$work")
  else
    work=build/fuzz-corpus/$name
    crashes=build/fuzz-corpus/crashes
    mkdir -p "$work" "$crashes"
    [ -d "$seeds" ] && cp -rn "$seeds"/. "$work"/
    args=(-max_total_time="$seconds" -print_final_stats=1 -fork="$jobs" -ignore_crashes=0
          -artifact_prefix="$crashes/$name-" "$work")
  fi
  if ! "$dir/fuzz/$name" "${args[@]}" >"$log" 2>&1; then
    tail -40 "$log"
    status=1
  fi
  report "$name" "$log"
  [ $short = 1 ] && rm -rf "$work"
done
exit $status
