#!/usr/bin/env bash
# Start-up of the bundle (10 pinned applications, settings window closed) against a bare Qt
# window: milliseconds from exec to the first mapped strip window (24 high), RUNS interleaved
# runs of each under one private Xvfb, with the medians and their ratio.
# Usage: bench/idle/startup.sh [BUILD_DIR] [RUNS]
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/idle/lib.sh"
build=${1:-$root/build}
runs=${2:-7}
bench_init "$build"

# One unmeasured start of each first: the files both map are then in the page cache alike.
"$WATCH" 24 30 "$APP" >/dev/null && "$WATCH" 24 30 "$BARE" >/dev/null || { echo "warm-up start failed" >&2; exit 1; }
app=() bare=()
for i in $(seq "$runs"); do
  # Alternating which goes first keeps a warming cache or a load spike from favouring one side.
  for which in $([ $((i % 2)) -eq 1 ] && echo "app bare" || echo "bare app"); do
    if [ "$which" = app ]; then
      app+=($("$WATCH" 24 30 "$APP")) || { echo "no strip from the bundle in run $i" >&2; exit 1; }
    else
      bare+=($("$WATCH" 24 30 "$BARE")) || { echo "no window from the bare window in run $i" >&2; exit 1; }
    fi
  done
done
ma=$(printf '%s\n' "${app[@]}" | median)
mb=$(printf '%s\n' "${bare[@]}" | median)
echo "start to mapped strip, $runs interleaved runs, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "tabulo       ${app[*]} ms  median $ma ms"
echo "bare window  ${bare[*]} ms  median $mb ms"
awk -v a="$ma" -v b="$mb" 'BEGIN {printf "ratio %.2f\n", a / b}'
