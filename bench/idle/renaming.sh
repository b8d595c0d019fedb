#!/usr/bin/env bash
# What one window renaming itself 10 times a second costs the bundle, in pairs: under one private
# Xvfb with openbox and 301 windows of 101 processes, the renaming process is stopped for SECONDS,
# then runs for SECONDS, ROUNDS times over. A pair's difference is the renaming's cost with the
# machine's drift of that minute on both sides; the median of the pairs is the figure.
# Usage: bench/idle/renaming.sh [BUILD_DIR] [SECONDS] [ROUNDS]   (FARM=path/to/window_farm to time another build)
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/idle/lib.sh"
build=${1:-$root/build}
seconds=${2:-20}
rounds=${3:-4}
bench_start_desktop "$build"

FARM_CLASS=renamer "$farm" 1 10 >"$BENCH_DIR/farm.renamer" 2>&1 &
renamer=$!
BENCH_PIDS+=($renamer)
for i in $(seq 0 99); do
  FARM_CLASS=app$i "$farm" $((i < 80 ? 3 : 5)) >"$BENCH_DIR/farm.app$i" 2>&1 &
  BENCH_PIDS+=($!)
done
for i in $(seq 600); do
  [ "$(grep -l ready "$BENCH_DIR"/farm.* 2>/dev/null | wc -l)" -eq 101 ] && break
  sleep 0.05
done
[ "$(grep -l ready "$BENCH_DIR"/farm.* | wc -l)" -eq 101 ] || { echo "the window farms did not start" >&2; exit 1; }
sleep 8 # openbox places the windows, the bundle reads them, the strip settles

# CPU nanoseconds of the bundle's live threads over SECONDS, and of each thread by name.
phase() { # LABEL
  cpu_threads "$app" >"$BENCH_DIR/a.0"
  sleep "$seconds"
  cpu_threads "$app" >"$BENCH_DIR/a.1"
  kill -0 "$app" 2>/dev/null || { echo "the bundle is gone" >&2; exit 1; }
  join <(sort "$BENCH_DIR/a.0") <(sort "$BENCH_DIR/a.1") | awk -v s="$seconds" -v l="$1" '
    {d = $4 - $2; by[$3] += d; total += d}
    END {printf "%-9s %.3f %% of one core:", l, 100 * total / 1e9 / s
         for (n in by) printf "  %s %.3f", n, 100 * by[n] / 1e9 / s
         printf "\n"; print total > "/dev/stderr"}' 2>"$BENCH_DIR/phase.$1"
}

echo "301 windows at rest against one of them renaming 10/s, $seconds s per phase, load average $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
  kill -STOP "$renamer"; sleep 1; phase still
  kill -CONT "$renamer"; sleep 1; phase renaming
  awk -v a="$(cat "$BENCH_DIR/phase.renaming")" -v b="$(cat "$BENCH_DIR/phase.still")" -v s="$seconds" \
    'BEGIN {printf "%.4f\n", 100 * (a - b) / 1e9 / s}' >>"$BENCH_DIR/pairs"
done
echo "renaming 10/s adds $(median <"$BENCH_DIR/pairs") % of one core (median of $rounds pairs: $(sort -n "$BENCH_DIR/pairs" | tr '\n' ' '))"
