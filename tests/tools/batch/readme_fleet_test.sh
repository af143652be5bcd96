#!/usr/bin/env bash
# Runs the README's fleet example exactly as it stands (the binaries of this build
# through KORV_BIN) and checks what it prints.
source "$(dirname "$0")/../../support/readme_example.sh" "$1" "$2" fleet-example
out=$(bash -e -c "$script")
echo "$out"
grep -q '^batch KP-100: 12 of 12 rows done, 0 pagers failed; log .*/log.csv$' <<<"$out" || { echo "not 12 rows done"; exit 1; }
[ "$(tail -1 <<<"$out")" = "12 pagers done, 12 pagers saved" ] || { echo "not 12 pagers"; exit 1; }
