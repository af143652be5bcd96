#!/usr/bin/env bash
# Builds and runs every test twice: a normal build and an ASan/UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh
jobs=$(nproc)
status=0
for kind in release asan; do
  dir=build/$kind
  if [ "$kind" = asan ]; then flags=(-DCMAKE_BUILD_TYPE=Debug -DKORV_SANITIZE=ON); else flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo); fi
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests ($kind)"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --no-tests=error || status=1
done

# Fuzz targets (libFuzzer, ASan + UBSan): a short bounded run of each over its seeds.
if command -v clang++ >/dev/null && ls fuzz/*.cpp >/dev/null 2>&1; then
  dir=build/fuzz
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DKORV_FUZZ=ON -DKORV_TESTS=OFF >/dev/null
  cmake --build "$dir" -j "$jobs"
  for src in fuzz/*.cpp; do
    name=$(basename "$src" .cpp)
    seeds=fuzz/corpus/$name
    work=$(mktemp -d)
    [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
    echo "== fuzz $name"
    if ! "$dir/fuzz/$name" -max_total_time="${KORV_FUZZ_SECONDS:-20}" -print_final_stats=0 "$work" >"$dir/$name.log" 2>&1; then
      tail -40 "$dir/$name.log"; status=1
    fi
    rm -rf "$work"
  done
fi
exit $status
