#!/usr/bin/env bash
# CPU of the running bundle while a hover card stays open on a full-screen 1440x900 window, under a
# private Xvfb: once on a still window (an analogue xclock redrawn hourly), once on one that changes every second
# (xclock -update 1). Every build given is measured in the same run, one after the other, so two
# builds (e.g. main's and a branch's) meet the same machine load. Window reads are counted by a
# preloaded logger (capture_log.c): how many full-size images were read, and the longest gap.
# Usage: bench/preview/card_cpu.sh SECONDS BUILD_DIR...
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-30}
shift || true
[ $# -gt 0 ] || set -- "$root/build"
for build in "$@"; do
  [ -x "$build/Tolvane.app/Contents/MacOS/tabulo" ] || { echo "build first: $build" >&2; exit 1; }
done

scratch=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$scratch"; }
trap cleanup EXIT
cc -shared -fPIC -O2 -o "$scratch/capture_log.so" "$root/bench/preview/capture_log.c" -ldl \
  || { echo "cannot build the capture logger" >&2; exit 1; }

: >"$scratch/display"
Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp -noreset 3>"$scratch/display" >/dev/null 2>&1 & pids+=($!)
xvfb_pid=$!
for _ in $(seq 200); do [ -s "$scratch/display" ] && break; sleep 0.05; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$scratch/display")
export HOME=$scratch/home TABULO_DATA_DIR=$scratch/data
export XDG_DATA_HOME=$scratch/home/.local/share XDG_DATA_DIRS=$scratch/share XDG_CONFIG_HOME=$scratch/home/.config
export XDG_RUNTIME_DIR=$scratch/run TABULO_INSTANCE_DIR=$scratch/instance
unset TABULO_QA_DIR QT_QPA_PLATFORM
mkdir -p "$HOME" "$TABULO_DATA_DIR" "$XDG_DATA_DIRS/applications" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

# measure BUILD KIND PROGRAM ARGS...: one line of figures.
measure() {
  local build=$1 kind=$2; shift 2
  local program=$1 app=$build/Tolvane.app/Contents/MacOS/tabulo
  cat >"$XDG_DATA_DIRS/applications/$program.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=$program
Exec=$program
ENTRY
  printf '{"version":1,"pinned":[{"id":"%s.desktop","name":"%s","path":"%s","policy":"always"}],"maxIcons":5,"centered":false,"showRunning":false,"autoDedup":true,"dockPersistent":false}' \
    "$program" "$program" "$XDG_DATA_DIRS/applications/$program.desktop" >"$TABULO_DATA_DIR/config.json"
  "$@" -geometry 1440x900+0+0 >/dev/null 2>&1 & local window=$!
  sleep 0.5
  local log=$scratch/captures.log
  : >"$log"
  CAPTURE_LOG=$log LD_PRELOAD=$scratch/capture_log.so "$app" >/dev/null 2>&1 & local app_pid=$!
  local strip=""
  for _ in $(seq 100); do
    strip=$(xdotool search --name '^Tolvane$' 2>/dev/null | head -n1) && [ -n "$strip" ] && break
    sleep 0.1
  done
  sleep 2
  local x
  x=$(xwininfo -id "$strip" | awk '/Absolute upper-left X:/ {print $4}')
  xdotool mousemove --sync $((x + 20)) 12
  sleep 3 # the card opens and settles
  local a0 x0 t0 a1 x1 t1
  a0=$(ticks $app_pid); x0=$(ticks $xvfb_pid); t0=$(date +%s.%N)
  sleep "$seconds"
  a1=$(ticks $app_pid); x1=$(ticks $xvfb_pid); t1=$(date +%s.%N)
  xdotool mousemove 700 600
  kill $app_pid $window 2>/dev/null || true
  wait $app_pid $window 2>/dev/null || true
  # Captures of the whole window inside the measured span.
  awk -v t0="$t0" -v t1="$t1" -v a=$((a1 - a0)) -v x=$((x1 - x0)) -v hz="$hz" -v s="$seconds" \
      -v build="$(basename "$(cd "$build/.." && pwd)")" -v kind="$kind" '
    $2 >= 1000 && $1 >= t0 && $1 <= t1 { if (n) { g = $1 - last; if (g > gap) gap = g } last = $1; n++ }
    END { printf "%-10s %-22s tabulo %.3f %% of a core   Xvfb %.3f %%   %d window reads (%.2f/s), longest gap %.2f s\n",
                 build, kind, 100*a/hz/s, 100*x/hz/s, n, n/s, gap }' "$log"
}

echo "card open ${seconds} s on a full-screen 1440x900 window (CPU ticks at $hz Hz)"
for build in "$@"; do
  measure "$build" "still (xclock -u 3600)" xclock -update 3600
  measure "$build" "changing (xclock -u 1)" xclock -update 1
done
