#!/usr/bin/env bash
# Resident memory of the idle bundle (10 pinned applications) against a bare Qt window in the
# same run under one private Xvfb: after 60 s, then every minute up to MINUTES, and the growth
# between the first and the last reading.
# Usage: bench/idle/memory.sh [BUILD_DIR] [MINUTES]
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/idle/lib.sh"
build=${1:-$root/build}
minutes=${2:-10}
bench_init "$build"

bench_start "$APP"; app=$STARTED
bench_start "$BARE"; bare=$STARTED
echo "resident memory, load average at start $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %12s %12s %6s\n' minute "tabulo KiB" "bare KiB" ratio
first=""
for m in $(seq 1 "$minutes"); do
  sleep 60
  ra=$(rss_kb "$app"); rb=$(rss_kb "$bare")
  first=${first:-$ra}
  awk -v m="$m" -v a="$ra" -v b="$rb" 'BEGIN {printf "%-8d %12d %12d %6.2f\n", m, a, b, a / b}'
done
echo "tabulo growth from minute 1 to minute $minutes: $((ra - first)) KiB"
