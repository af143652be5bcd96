#!/usr/bin/env bash
# Builds KORVANDEL and starts it against a simulated POCSAG pager on a pseudo-terminal,
# so that a newcomer reaches a live pager in one command.
#
#   scripts/demo.sh [korvandel options...]
#
# The pager (pagersim) is a KESTREL KP-100 (examples/KESTREL.ROM) whose memory
# (scripts/demo/KESTREL-KP-100.bin, pinned byte for byte by the end-to-end test) differs
# from the map's defaults in three settings, so that F1 Read visibly changes the screen:
# Address 1 becomes 1300000 (was 1234560), the receive frequency 285.0000 MHz (was
# 280.0125), and under F4 System Functions Beep becomes OFF (was ON).
# Another sample family: KORVANDEL_DEMO_MAP=OSPREY.ROM KORVANDEL_DEMO_MODEL=OS-10 scripts/demo.sh
# (the pager then starts from that map's defaults). Every sample map is in the picker.
# ERMES: KORVANDEL_DEMO_MAP=PLOVER.ROM KORVANDEL_DEMO_MODEL=PL-5 scripts/demo.sh -H:TOKYO, or
# KORVANDEL_DEMO_MAP=AVOCET.ROM KORVANDEL_DEMO_MODEL=AV-12 scripts/demo.sh -D (see README.md).
# In the tool: pick KESTREL.ROM, Enter on KP-100, any key at "Connect your pager", then
# F1 Read, Enter on an address or Tab to the frequency list, F2 / F3 to write, F10 to
# leave. The pager's memory before and after, and the backups the tool keeps of it, are
# kept in the work directory printed at the end (not among the user's own backups).
# KORVANDEL_DEMO_BUILD=DIR runs the programs of a build already made there instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

map=${KORVANDEL_DEMO_MAP:-KESTREL.ROM}
model=${KORVANDEL_DEMO_MODEL:-KP-100}
[ -f "$root/examples/$map" ] || { echo "no sample map examples/$map" >&2; exit 2; }
if [ -n "${KORVANDEL_DEMO_BUILD:-}" ]; then
  build=$KORVANDEL_DEMO_BUILD
else
  "$root/scripts/ensure-packages.sh"
  build=$root/build/demo
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORV_TESTS=OFF >/dev/null
  cmake --build "$build" --target korvandel pagersim
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/korvandel-demo.XXXXXX")
export KORVANDEL_BACKUP_DIR=$work/backups
cp "$root"/examples/*.ROM "$work/"
image=()
if [ "$map/$model" = KESTREL.ROM/KP-100 ]; then
  cp "$root/scripts/demo/KESTREL-KP-100.bin" "$work/pager-before.bin"
  image=(--image "$work/pager-before.bin")
fi

"$build/tools/pagersim/pagersim" --map "$work/$map" --model "$model" "${image[@]}" \
  --save "$work/pager-after.bin" >"$work/pagersim.out" 2>"$work/pagersim.log" &
sim=$!
stop_pager() {
  kill -TERM "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
  echo "Pager memory at the end: $work/pager-after.bin; simulator log: $work/pagersim.log; backups: $work/backups"
}
trap stop_pager EXIT

# pagersim prints the terminal to open as its first line.
for _ in $(seq 50); do
  [ -s "$work/pagersim.out" ] && break
  kill -0 "$sim" 2>/dev/null || { cat "$work/pagersim.log" >&2; exit 1; }
  sleep 0.1
done
pty=$(head -n 1 "$work/pagersim.out")
[ -n "$pty" ] || { echo "pagersim did not start; see $work/pagersim.log" >&2; exit 1; }

echo "Simulated pager $model on $pty; starting korvandel in $work"
sleep 1
cd "$work"
status=0
KORVANDEL_COM1=$pty "$build/tools/korvandel/korvandel" "$@" || status=$?
exit "$status"
