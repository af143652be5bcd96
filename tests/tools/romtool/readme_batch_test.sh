#!/usr/bin/env bash
# Runs the README's batch example exactly as it stands (the binaries of this build
# through KORV_BIN) and checks what it prints.
source "$(dirname "$0")/../../support/readme_example.sh" "$1" "$2" batch-example
out=$(bash -e -c "$script" 2>/dev/null)
echo "$out"
[ "$(grep -c '^write KP-100: all data written from .*/shop.dat; backup ' <<<"$out")" = 3 ] || { echo "not three writes"; exit 1; }
grep -q FAILED <<<"$out" && { echo "a pager failed"; exit 1; }
[ "$(tail -1 <<<"$out")" = "3 pagers, one image" ] || { echo "the images differ"; exit 1; }
