#!/usr/bin/env bash
# Runs the link benchmark (Release build in build/bench) and fails when a transfer
# takes more than 1 % longer than the waits and line time the protocol prescribes.
set -euo pipefail
cd "$(dirname "$0")/.."
limit=${KORV_LINK_RATIO_LIMIT:-1.01}
cmake -S . -B build/bench -G Ninja -DKORV_BENCH=ON -DKORV_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/bench -j 6 --target link_bench pagersim >/dev/null
out=build/bench/link_bench.json
build/bench/bench/link_bench --benchmark_format=console --benchmark_out="$out" --benchmark_out_format=json \
  --benchmark_counters_tabular=true
python3 - "$out" "$limit" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
limit = float(sys.argv[2])
bad = [r for r in runs if r.get("error_occurred") or r.get("ratio", 0) > limit]
for r in runs:
    print(f'{r["name"]:50} ratio {r.get("ratio", float("nan")):.5f}')
for r in bad:
    print(f'FAIL {r["name"]}: {r.get("error_message") or "ratio %.5f > %s" % (r["ratio"], limit)}')
sys.exit(1 if bad or not runs else 0)
PY
