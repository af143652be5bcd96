#!/usr/bin/env bash
# Runs the README's batch example exactly as it stands (the binaries of this build
# through KORV_BIN) and checks what it prints.
set -euo pipefail
source_dir=$1
export KORV_BIN=$2
cd "$source_dir"
# The example's scratch directory (mktemp -d) lands in one of ours, removed at the end.
TMPDIR=$(mktemp -d)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
script=$(sed -n '/<!-- batch-example:begin -->/,/<!-- batch-example:end -->/p' README.md | sed '1d;$d' | sed 's/^    //')
[ -n "$script" ] || { echo "no batch example in README.md"; exit 1; }
out=$(bash -e -c "$script" 2>/dev/null)
echo "$out"
[ "$(grep -c '^write KP-100: all data written from .*/shop.dat; backup ' <<<"$out")" = 3 ] || { echo "not three writes"; exit 1; }
grep -q FAILED <<<"$out" && { echo "a pager failed"; exit 1; }
[ "$(tail -1 <<<"$out")" = "3 pagers, one image" ] || { echo "the images differ"; exit 1; }
