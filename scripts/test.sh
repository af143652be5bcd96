#!/usr/bin/env bash
# Builds and runs every test twice: a normal build and an ASan/UBSan build; then clang-tidy
# and a short run of every fuzz target.
#
# Most of the end-to-end tests wait on the link's mandated pauses, not on the CPU, so they
# run with many more jobs than cores (KORV_TEST_JOBS, default 4 per core and at least 16),
# and the release pass runs while the sanitizer build compiles. Everything that keeps the
# CPU busy (compiling, clang-tidy, fuzzing) runs at the lowest priority so that the tests'
# waits stay what they are on an idle machine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh
# No include runs up the layers, and every library says what it includes (src/layers.txt).
python3 scripts/check_layers.py
cores=$(nproc)
test_jobs=${KORV_TEST_JOBS:-$((4 * cores > 16 ? 4 * cores : 16))}
busy=(nice -n 19)
status=0
mkdir -p build

configure() {  # kind
  local flags
  if [ "$1" = asan ]; then flags=(-DCMAKE_BUILD_TYPE=Debug -DKORV_SANITIZE=ON); else flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo); fi
  cmake -S . -B "build/$1" -G Ninja -DKORV_WERROR=ON "${flags[@]}" >/dev/null
}

run_tests() {  # kind: the whole pass, its output kept for printing in order
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "build/$1" -j "$test_jobs" --output-on-failure --no-tests=error >"build/tests-$1.log" 2>&1
}

finish_tests() {  # kind pid
  local rc=0
  wait "$2" || rc=$?
  echo "== tests ($1)"
  cat "build/tests-$1.log"
  [ "$rc" -eq 0 ] || status=1
}

configure release
configure asan
"${busy[@]}" cmake --build build/release -j "$cores"
run_tests release &
release_pid=$!
"${busy[@]}" cmake --build build/asan -j "$cores"
run_tests asan &
asan_pid=$!

# clang-tidy (.clang-tidy) over the program's and the tools' sources, with the release
# build's compile database, in parallel.
if command -v run-clang-tidy >/dev/null; then
  start=$SECONDS
  if "${busy[@]}" run-clang-tidy -p build/release -j "$cores" -quiet -extra-arg=-Wno-unknown-warning-option \
    "$PWD/src/.*\.cpp" "$PWD/tools/.*\.cpp" >build/clang-tidy.log 2>&1; then
    echo "== clang-tidy: $((SECONDS - start)) s"
  else
    echo "== clang-tidy: $((SECONDS - start)) s"
    cat build/clang-tidy.log
    status=1
  fi
fi

# Fuzz targets (libFuzzer, ASan + UBSan): a short bounded run of each over its seeds,
# with each target's executions and coverage.
if command -v clang++ >/dev/null && ls fuzz/*.cpp >/dev/null 2>&1; then
  "${busy[@]}" scripts/fuzz.sh --short "${KORV_FUZZ_SECONDS:-20}" || status=1
fi

finish_tests release "$release_pid"
finish_tests asan "$asan_pid"
exit $status
