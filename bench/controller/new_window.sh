#!/usr/bin/env bash
# New window to running dot with WINDOWS windows already open, under a private Xvfb with openbox:
# the controller on this desktop's services (bench/controller/new_window), a fresh client window
# per round from its own process.
# With TRAY=1 an XEmbed tray (trayer) runs too, so the menu-bar entry scan follows every change.
# Usage: bench/controller/new_window.sh [BUILD_DIR] [WINDOWS] [ROUNDS]
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/idle/lib.sh"
build=${1:-$root/build}
windows=${2:-300}
rounds=${3:-20}
farm=${FARM:-$build/bench/idle/window_farm}
probe=$build/bench/controller/new_window
for f in "$farm" "$probe"; do
  [ -x "$f" ] || { echo "build first (ninja -C $build window_farm new_window): $f" >&2; exit 1; }
done
command -v openbox >/dev/null || { echo "openbox is not installed (scripts/setup)" >&2; exit 1; }
# The idle benchmarks' profile (ten pinned entries, scratch home); the probe itself is the program.
bench_init "$build"

bench_start openbox
sleep 1
if [ "${TRAY:-0}" = 1 ]; then
  command -v trayer >/dev/null || { echo "trayer is not installed" >&2; exit 1; }
  bench_start trayer --edge top --align left --widthtype pixel --width 200 --height 24
  sleep 1
fi
"$farm" "$windows" >"$BENCH_DIR/farm.out" 2>&1 &
BENCH_PIDS+=($!)
for i in $(seq 400); do grep -q ready "$BENCH_DIR/farm.out" 2>/dev/null && break; sleep 0.05; done
grep -q ready "$BENCH_DIR/farm.out" || { echo "window_farm did not start" >&2; exit 1; }
sleep 5 # openbox places them
echo "$windows windows open${TRAY:+, a tray}, $rounds new windows, load average $(cut -d' ' -f1-3 /proc/loadavg)"
"$probe" "$rounds"
