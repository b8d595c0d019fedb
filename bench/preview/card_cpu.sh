#!/usr/bin/env bash
# CPU of the running bundle while a hover card stays open on a 1440x900 window, under a private
# Xvfb: the pointer rests on the pinned application's icon for SECONDS.
# Usage: bench/preview/card_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
seconds=${2:-30}
app=$build/Tolvane.app/Contents/MacOS/tabulo
[ -x "$app" ] || { echo "build first: $app" >&2; exit 1; }

scratch=$(mktemp -d)
display=:$(( (RANDOM % 300) + 500 ))
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$scratch"; }
trap cleanup EXIT

Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp -noreset >/dev/null 2>&1 & pids+=($!)
xvfb_pid=$!
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display HOME=$scratch/home TABULO_DATA_DIR=$scratch/data
export XDG_DATA_HOME=$scratch/home/.local/share XDG_DATA_DIRS=$scratch/share XDG_CONFIG_HOME=$scratch/home/.config
export XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$TABULO_DATA_DIR" "$XDG_DATA_DIRS/applications" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
cat > "$XDG_DATA_DIRS/applications/xclock.desktop" <<'ENTRY'
[Desktop Entry]
Type=Application
Name=Clock
Exec=xclock
ENTRY
printf '{"version":1,"pinned":[{"id":"xclock.desktop","name":"Clock","path":"%s","policy":"always"}],"maxIcons":5,"centered":false,"showRunning":false,"autoDedup":true,"dockPersistent":false}' \
  "$XDG_DATA_DIRS/applications/xclock.desktop" > "$TABULO_DATA_DIR/config.json"

# A window as large as the screen whose content changes every second.
xclock -update 1 -geometry 1440x900+0+0 >/dev/null 2>&1 & pids+=($!)
sleep 0.5

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
"$app" >/dev/null 2>&1 & app_pid=$!; pids+=($app_pid)
for _ in $(seq 100); do
  strip=$(xdotool search --name '^Tolvane$' 2>/dev/null | head -n1) && [ -n "$strip" ] && break
  sleep 0.1
done
sleep 2
x=$(xwininfo -id "$strip" | awk '/Absolute upper-left X:/ {print $4}')
xdotool mousemove --sync $((x + 20)) 12
sleep 3 # the card opens and settles

a0=$(ticks $app_pid); x0=$(ticks $xvfb_pid)
sleep "$seconds"
a1=$(ticks $app_pid); x1=$(ticks $xvfb_pid)
xwd -root -silent | convert xwd:- -crop 336x300+1096+24 +repage "png:${CARD_SHOT:-$scratch/card.png}"
awk -v a=$((a1 - a0)) -v x=$((x1 - x0)) -v s="$seconds" -v hz="$hz" 'BEGIN {
  printf "card open %d s on a 1440x900 window (CPU ticks at %d Hz)\n", s, hz
  printf "tabulo  cpu %.3f s = %.3f %% of one core\n", a/hz, 100*a/hz/s
  printf "Xvfb    cpu %.3f s = %.3f %% of one core\n", x/hz, 100*x/hz/s
}'
