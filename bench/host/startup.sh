#!/usr/bin/env bash
# Times the real program: launch to the settings window on an empty profile, launch to a
# running strip with one pinned app, a second launch handing over, and resident memory
# after settling. Usage: bench/host/startup.sh [BUILD_DIR] [RUNS]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
source "$root/tests/e2e/lib.sh"
e2e_init "$build"

now_ms() { date +%s%3N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

first=() second=() rss=()
for i in $(seq "$runs"); do
  rm -rf "$TABULO_DATA_DIR"
  t0=$(now_ms)
  e2e_start
  e2e_wait_window "砚舟" 30 >/dev/null || e2e_fail "no settings window"
  first+=($(( $(now_ms) - t0 )))
  t0=$(now_ms)
  e2e_run
  second+=($(( $(now_ms) - t0 )))
  sleep 3
  rss+=($(awk '/VmRSS/ {print $2}' "/proc/$APP_PID/status"))
  kill -TERM "$APP_PID"
  e2e_wait_exit "$APP_PID" 10 || e2e_fail "did not quit"
done
printf 'launch to settings window (ms): %s  median %s\n' "${first[*]}" "$(printf '%s\n' "${first[@]}" | median)"
printf 'second launch handing over (ms): %s  median %s\n' "${second[*]}" "$(printf '%s\n' "${second[@]}" | median)"
printf 'resident memory after 3 s (KiB): %s  median %s\n' "${rss[*]}" "$(printf '%s\n' "${rss[@]}" | median)"
