#!/usr/bin/env bash
# The bundle's cost at rest as the desktop grows, in one run under one private Xvfb with openbox:
# CPU over SECONDS with 10 windows open, then with 300, then with 10 of which one renames itself
# 10 times a second; the bare Qt window is measured alongside as the floor.
# Usage: bench/idle/windows.sh [BUILD_DIR] [SECONDS]   (FARM=path/to/window_farm to time another build)
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/idle/lib.sh"
build=${1:-$root/build}
seconds=${2:-60}
bench_start_desktop "$build"

# Runs the farm with the given arguments, lets everything settle, and prints the CPU share of
# the bundle and of the bare window over the measured seconds.
phase() {
  local label=$1; shift
  "$farm" "$@" >"$BENCH_DIR/farm.out" 2>&1 &
  local f=$!
  BENCH_PIDS+=($f)
  local i
  for i in $(seq 400); do grep -q ready "$BENCH_DIR/farm.out" 2>/dev/null && break; sleep 0.05; done
  grep -q ready "$BENCH_DIR/farm.out" || { echo "window_farm did not start" >&2; exit 1; }
  sleep 8 # the bundle reads the new windows, the index loads, the strip settles
  cpu_threads "$app" >"$BENCH_DIR/a.0"; cpu_threads "$bare" >"$BENCH_DIR/b.0"
  sleep "$seconds"
  cpu_threads "$app" >"$BENCH_DIR/a.1"; cpu_threads "$bare" >"$BENCH_DIR/b.1"
  kill "$f"; wait "$f" 2>/dev/null || true
  local an bn
  an=$(cpu_delta "$BENCH_DIR/a.0" "$BENCH_DIR/a.1"); bn=$(cpu_delta "$BENCH_DIR/b.0" "$BENCH_DIR/b.1")
  awk -v l="$label" -v an="$an" -v bn="$bn" -v s="$seconds" 'BEGIN {
    printf "%-34s tabulo %.3f %% of one core   bare window %.3f %%\n", l, 100 * an / 1e9 / s, 100 * bn / 1e9 / s }'
  echo "$an" >"$BENCH_DIR/phase.$label"
  sleep 3
}

echo "windows at rest, $seconds s per phase, load average $(cut -d' ' -f1-3 /proc/loadavg)"
sleep 5
phase 10-windows 10
phase 300-windows 300
phase 10-windows-one-renaming 10 10
awk -v a="$(cat "$BENCH_DIR/phase.300-windows")" -v b="$(cat "$BENCH_DIR/phase.10-windows")" \
  'BEGIN {printf "300 windows / 10 windows: %.2f\n", (b > 0 ? a / b : 0)}'
awk -v a="$(cat "$BENCH_DIR/phase.10-windows-one-renaming")" -v b="$(cat "$BENCH_DIR/phase.10-windows")" -v s="$seconds" \
  'BEGIN {printf "renaming 10/s costs %.3f %% of one core over the 10 windows at rest\n", 100 * (a - b) / 1e9 / s}'
