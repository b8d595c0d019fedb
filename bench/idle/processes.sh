#!/usr/bin/env bash
# The bundle's cost at rest when every application is its own process, as on a real desktop: in
# one run under one private Xvfb with openbox, CPU over SECONDS with 11 windows of 11 processes,
# then with 301 windows of 101 processes (100 applications of 2 to 4 windows, placed by openbox
# before measuring), then the same with one window renaming itself 10 times a second. The bare
# Qt window is measured alongside as the floor.
# Usage: bench/idle/processes.sh [BUILD_DIR] [SECONDS]   (FARM=path/to/window_farm to time another build)
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/idle/lib.sh"
build=${1:-$root/build}
seconds=${2:-60}
bench_start_desktop "$build"

# One application: a farm process of COUNT windows under its own class; RATE renames a second.
application() { # NAME COUNT [RATE]
  FARM_CLASS=$1 "$farm" "$2" "${3:-0}" >"$BENCH_DIR/farm.$1" 2>&1 &
  BENCH_PIDS+=($!)
  FARMS[$1]=$!
}
declare -A FARMS
ready() { # NAME...
  local name i
  for name in "$@"; do
    for i in $(seq 400); do grep -q ready "$BENCH_DIR/farm.$name" 2>/dev/null && break; sleep 0.05; done
    grep -q ready "$BENCH_DIR/farm.$name" || { echo "window_farm $name did not start" >&2; exit 1; }
  done
}

measure() { # LABEL
  local label=$1 an bn
  sleep 8 # openbox places the new windows, the bundle reads them, the strip settles
  cpu_threads "$app" >"$BENCH_DIR/a.0"; cpu_threads "$bare" >"$BENCH_DIR/b.0"
  if [ -n "${PROFILE:-}" ]; then # PROFILE=folder: a perf record of the bundle per phase there
    perf record -q -g -p "$app" -o "$PROFILE/${label}.perf" -- sleep "$seconds" >/dev/null 2>&1
  else
    sleep "$seconds"
  fi
  cpu_threads "$app" >"$BENCH_DIR/a.1"; cpu_threads "$bare" >"$BENCH_DIR/b.1"
  an=$(cpu_delta "$BENCH_DIR/a.0" "$BENCH_DIR/a.1"); bn=$(cpu_delta "$BENCH_DIR/b.0" "$BENCH_DIR/b.1")
  awk -v l="$label" -v an="$an" -v bn="$bn" -v s="$seconds" 'BEGIN {
    printf "%-40s tabulo %.3f %% of one core   bare window %.3f %%\n", l, 100 * an / 1e9 / s, 100 * bn / 1e9 / s }'
  echo "$an" >"$BENCH_DIR/phase.$label"
  # Which threads spent it, for finding what runs per window.
  join <(sort "$BENCH_DIR/a.0") <(sort "$BENCH_DIR/a.1") |
    awk -v s="$seconds" '{d = $4 - $2; if (d > 0) printf "    %-16s %.3f %%\n", $3, 100 * d / 1e9 / s}' |
    sort -k2 -nr | head -4
}

echo "applications as processes at rest, $seconds s per phase, load average $(cut -d' ' -f1-3 /proc/loadavg)"
sleep 5
names=()
for i in $(seq 0 9); do application "app$i" 1; names+=("app$i"); done
# The renaming application renames from its start: it is held (SIGSTOP) until phase 3, so its
# window is the same in every phase and its renaming starts exactly when phase 3 does.
application renamer 1 10
ready "${names[@]}" renamer
kill -STOP "${FARMS[renamer]}"
measure 11-windows-11-processes
names=()
for i in $(seq 10 99); do
  # 80 applications of 3 windows and 10 of 5: 290 more, 301 in all.
  application "app$i" $((i < 90 ? 3 : 5)); names+=("app$i")
done
ready "${names[@]}"
measure 301-windows-101-processes
kill -CONT "${FARMS[renamer]}"
measure 301-windows-one-renaming-10-per-s
awk -v a="$(cat "$BENCH_DIR/phase.301-windows-101-processes")" -v b="$(cat "$BENCH_DIR/phase.11-windows-11-processes")" \
  'BEGIN {printf "301 windows / 11 windows: %.2f\n", (b > 0 ? a / b : 0)}'
awk -v a="$(cat "$BENCH_DIR/phase.301-windows-one-renaming-10-per-s" 2>/dev/null)" \
  -v b="$(cat "$BENCH_DIR/phase.301-windows-101-processes")" -v s="$seconds" \
  'BEGIN {printf "renaming 10/s costs %.3f %% of one core over the 301 windows at rest\n", 100 * (a - b) / 1e9 / s}'
