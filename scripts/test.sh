#!/usr/bin/env bash
# Builds and runs every test twice: a normal build and an ASan/UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh
# No include runs up the layers, and every library says what it includes (src/layers.txt).
python3 scripts/check_layers.py
jobs=$(nproc)
status=0
for kind in release asan; do
  dir=build/$kind
  if [ "$kind" = asan ]; then flags=(-DCMAKE_BUILD_TYPE=Debug -DKORV_SANITIZE=ON); else flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo); fi
  cmake -S . -B "$dir" -G Ninja -DKORV_WERROR=ON "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests ($kind)"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error || status=1
done

# clang-tidy (.clang-tidy) over the program's and the tools' sources, with the release
# build's compile database, in parallel.
if command -v run-clang-tidy >/dev/null; then
  echo "== clang-tidy"
  start=$SECONDS
  run-clang-tidy -p build/release -j "$jobs" -quiet -extra-arg=-Wno-unknown-warning-option \
    "$PWD/src/.*\.cpp" "$PWD/tools/.*\.cpp" >build/clang-tidy.log 2>&1 || { cat build/clang-tidy.log; status=1; }
  echo "clang-tidy: $((SECONDS - start)) s"
fi

# Fuzz targets (libFuzzer, ASan + UBSan): a short bounded run of each over its seeds,
# with each target's executions and coverage.
if command -v clang++ >/dev/null && ls fuzz/*.cpp >/dev/null 2>&1; then
  scripts/fuzz.sh --short "${KORV_FUZZ_SECONDS:-20}" || status=1
fi
exit $status
