#!/usr/bin/env bash
# Idle cost of the running bundle with 10 pinned applications against a bare Qt window, both in
# the same run under one private Xvfb: CPU time over SECONDS (scheduler nanoseconds per thread,
# and clock ticks as a cross-check), resident memory after 60 s and at the end.
# Usage: bench/idle/idle.sh [BUILD_DIR] [SECONDS]   (BENCH_THREADS=1 lists the bundle's threads)
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/idle/lib.sh"
build=${1:-$root/build}
seconds=${2:-120}
bench_init "$build"

bench_start "$APP"; app=$STARTED
bench_start "$BARE"; bare=$STARTED
sleep 5 # both settle past start-up
for p in app bare; do cpu_threads "${!p}" >"$BENCH_DIR/$p.0"; done
a0=$(cpu_ticks "$app"); b0=$(cpu_ticks "$bare")
if [ "$seconds" -gt 55 ]; then
  sleep 55
  ra60=$(rss_kb "$app"); rb60=$(rss_kb "$bare")
  sleep $((seconds - 55))
else
  sleep "$seconds"
fi
for p in app bare; do cpu_threads "${!p}" >"$BENCH_DIR/$p.1"; done
a1=$(cpu_ticks "$app"); b1=$(cpu_ticks "$bare")
ra=$(rss_kb "$app"); rb=$(rss_kb "$bare")
an=$(cpu_delta "$BENCH_DIR/app.0" "$BENCH_DIR/app.1"); bn=$(cpu_delta "$BENCH_DIR/bare.0" "$BENCH_DIR/bare.1")

echo "idle $seconds s, load average $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v an="$an" -v bn="$bn" -v at=$((a1 - a0)) -v bt=$((b1 - b0)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" 'BEGIN {
  printf "%-12s cpu %.1f ms = %.3f %% of one core (ticks: %.2f s)\n", "tabulo", an / 1e6, 100 * an / 1e9 / s, at / hz
  printf "%-12s cpu %.1f ms = %.3f %% of one core (ticks: %.2f s)\n", "bare window", bn / 1e6, 100 * bn / 1e9 / s, bt / hz
}'
if [ -n "${ra60:-}" ]; then
  awk -v a="$ra60" -v b="$rb60" 'BEGIN {printf "rss at 60 s  tabulo %.1f MiB, bare window %.1f MiB, ratio %.2f\n", a / 1024, b / 1024, a / b}'
fi
awk -v a="$ra" -v b="$rb" -v s=$((seconds + 5)) 'BEGIN {printf "rss at %d s tabulo %.1f MiB, bare window %.1f MiB, ratio %.2f\n", s, a / 1024, b / 1024, a / b}'
if [ -n "${BENCH_THREADS:-}" ]; then
  echo "tabulo threads (ms over the run):"
  awk 'NR == FNR {before[$1] = $2; next} {n = $3; for (i = 4; i <= NF; i++) n = n " " $i; printf "  %-18s %8.2f\n", n, ($2 - ($1 in before ? before[$1] : 0)) / 1e6}' \
    "$BENCH_DIR/app.0" "$BENCH_DIR/app.1"
fi
