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

# One target's run; its status is its fuzzer's.
run_target() {  # name
  local name=$1 seeds=fuzz/corpus/$1 log=$dir/$1.log work args rc=0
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
  "$dir/fuzz/$name" "${args[@]}" >"$log" 2>&1 || rc=$?
  [ $short = 1 ] && rm -rf "$work"
  return $rc
}

names=()
for src in fuzz/*.cpp; do names+=("$(basename "$src" .cpp)"); done
declare -A rcs=()
if [ $short = 1 ]; then
  # The short runs are bounded by time, so they run side by side.
  declare -A pids=()
  for name in "${names[@]}"; do run_target "$name" & pids[$name]=$!; done
  for name in "${names[@]}"; do rcs[$name]=0; wait "${pids[$name]}" || rcs[$name]=$?; done
else
  # A long run gives each target all the cores in turn.
  for name in "${names[@]}"; do rcs[$name]=0; run_target "$name" || rcs[$name]=$?; done
fi
status=0
for name in "${names[@]}"; do
  if [ "${rcs[$name]}" -ne 0 ]; then
    tail -40 "$dir/$name.log"
    status=1
  fi
  report "$name" "$dir/$name.log"
done
exit $status
