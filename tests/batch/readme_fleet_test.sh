#!/usr/bin/env bash
# Runs the README's fleet example exactly as it stands (the binaries of this build
# through KORV_BIN) and checks what it prints.
set -euo pipefail
source_dir=$1
export KORV_BIN=$2
cd "$source_dir"
# The example's scratch directory (mktemp -d) lands in one of ours, removed at the end.
TMPDIR=$(mktemp -d)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
script=$(sed -n '/<!-- fleet-example:begin -->/,/<!-- fleet-example:end -->/p' README.md | sed '1d;$d' | sed 's/^    //')
[ -n "$script" ] || { echo "no fleet example in README.md"; exit 1; }
out=$(bash -e -c "$script")
echo "$out"
grep -q '^batch KP-100: 12 of 12 rows done, 0 pagers failed; log .*/log.csv$' <<<"$out" || { echo "not 12 rows done"; exit 1; }
[ "$(tail -1 <<<"$out")" = "12 pagers done, 12 pagers saved" ] || { echo "not 12 pagers"; exit 1; }
