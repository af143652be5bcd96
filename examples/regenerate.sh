#!/usr/bin/env bash
# Rebuilds every sample .ROM from its plain-text source with romtool.
# usage: examples/regenerate.sh [path/to/romtool]
set -euo pipefail
cd "$(dirname "$0")"
romtool=${1:-../build/release/tools/romtool/romtool}
for src in *.txt; do
  name=$(basename "$src" .txt | tr '[:lower:]' '[:upper:]')
  "$romtool" scramble "$src" "$name.ROM"
  "$romtool" check "$name.ROM" >/dev/null
done
