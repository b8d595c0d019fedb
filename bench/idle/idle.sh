#!/usr/bin/env bash
# Idle cost of the running bundle with 10 pinned applications against a bare Qt window, both
# measured in the same run under one private Xvfb: CPU time over SECONDS and resident memory.
# Usage: bench/idle/idle.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
seconds=${2:-60}
app=$build/Tolvane.app/Contents/MacOS/tabulo
bare=$build/bench/idle/bare_window
[ -x "$app" ] && [ -x "$bare" ] || { echo "build first: $app, $bare" >&2; exit 1; }

scratch=$(mktemp -d)
display=:$(( (RANDOM % 300) + 500 ))
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$scratch"; }
trap cleanup EXIT

Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 100); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display HOME=$scratch/home TABULO_DATA_DIR=$scratch/data
export XDG_DATA_HOME=$scratch/home/.local/share XDG_DATA_DIRS=$scratch/share XDG_CONFIG_HOME=$scratch/home/.config
export XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$TABULO_DATA_DIR" "$XDG_DATA_DIRS/applications" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Ten pinned applications with desktop entries of their own; none of them runs.
pinned=""
for i in $(seq 1 10); do
  cat > "$XDG_DATA_DIRS/applications/bench$i.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Bench $i
Exec=true
Icon=application-x-executable
ENTRY
  pinned+="${pinned:+,}{\"id\":\"bench$i.desktop\",\"name\":\"Bench $i\",\"path\":\"$XDG_DATA_DIRS/applications/bench$i.desktop\",\"policy\":\"auto\"}"
done
printf '{"version":1,"pinned":[%s],"hasUndo":false,"maxIcons":5,"centered":false,"showRunning":true,"autoDedup":true,"dockPersistent":false}' \
  "$pinned" > "$TABULO_DATA_DIR/config.json"

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
hz=$(getconf CLK_TCK)

"$app" >/dev/null 2>&1 & app_pid=$!; pids+=($app_pid)
"$bare" >/dev/null 2>&1 & bare_pid=$!; pids+=($bare_pid)
sleep 5 # let both settle past start-up

a0=$(ticks $app_pid); b0=$(ticks $bare_pid)
sleep "$seconds"
a1=$(ticks $app_pid); b1=$(ticks $bare_pid)
ra=$(rss_kb $app_pid); rb=$(rss_kb $bare_pid)

awk -v a=$((a1 - a0)) -v b=$((b1 - b0)) -v s="$seconds" -v hz="$hz" -v ra="$ra" -v rb="$rb" 'BEGIN {
  printf "idle %d s (CPU ticks at %d Hz)\n", s, hz
  printf "tabulo       cpu %.3f s = %.3f %% of one core, rss %.1f MiB\n", a/hz, 100*a/hz/s, ra/1024
  printf "bare window  cpu %.3f s = %.3f %% of one core, rss %.1f MiB\n", b/hz, 100*b/hz/s, rb/1024
  printf "rss ratio %.2f\n", ra/rb
}'
