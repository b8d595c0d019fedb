#!/usr/bin/env bash
# The program at rest on a headless sway against the same profile on X11 (Xvfb and openbox), in
# one run: two pinned applications, three client windows, CPU over SECONDS (scheduler
# nanoseconds of every thread) and resident memory; then, on each, one window renaming itself
# ten times a second. Runs as root (sway's side as an unprivileged user, see tests/e2e/sway_lib.sh).
# Usage: bench/idle/wayland.sh [BUILD_DIR] [SECONDS]
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
seconds=${2:-60}
source "$root/tests/e2e/sway_lib.sh"

# CPU nanoseconds of all live threads of a process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%d\n", n}'; }
rss_kb() { awk '/^VmRSS/ {print $2}' /proc/"$1"/status; }
# Prints "<percent of a core> <rss MiB>" for PID over SECONDS.
rest() {
  local pid=$1 s=$2 a b
  kill -0 "$pid" 2>/dev/null || { echo "the program is not running" >&2; exit 1; }
  a=$(cpu_ns "$pid")
  sleep "$s"
  b=$(cpu_ns "$pid")
  kill -0 "$pid" 2>/dev/null || { echo "the program ended while measured" >&2; exit 1; }
  awk -v n=$((b - a)) -v s="$s" -v r="$(rss_kb "$pid")" 'BEGIN {printf "%.3f %% of a core, rss %.1f MiB\n", 100 * n / 1e9 / s, r / 1024}'
}
renamer='i=0; while :; do printf "\033]2;renaming %d\007" $i; i=$((i + 1)); sleep 0.1; done'

# Wayland: headless sway, foot clients.
sway_init "$build" 1280x800
sway_pin_two_foot_apps "$HOME/.local/share/applications" "$CONFIG" true
chown -R "$SWAY_UID:$SWAY_GID" "$HOME" "$TABULO_DATA_DIR"
for id in alpha beta gamma; do sway_start_client "$id" "$id window"; done
sway_start_app
sleep 8
wayland_pid=$APP_PID
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
r=$(rest "$wayland_pid" "$seconds") || exit 1
echo "sway, 3 windows, $seconds s:  $r"
sway_as_user foot -a delta -T renaming sh -c "$renamer" >/dev/null 2>&1 &
SWAY_PIDS+=($!)
sleep 3
r=$(rest "$wayland_pid" "$seconds") || exit 1
echo "sway, + renaming, $seconds s: $r"
kill "$wayland_pid"

# X11: Xvfb with openbox, xterm clients.
command -v xterm >/dev/null || { echo "xterm is not installed: no X11 figures"; exit 0; }
x=$(mktemp -d /tmp/tolvane-x11idle.XXXXXX)
display=:$((200 + RANDOM % 300))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
SWAY_PIDS+=($!)
sleep 1
export DISPLAY=$display HOME=$x/home TABULO_DATA_DIR=$x/data TABULO_INSTANCE_DIR=$x/instance
export XDG_DATA_HOME=$x/home/.local/share XDG_CONFIG_HOME=$x/home/.config XDG_RUNTIME_DIR=$x/run
mkdir -p "$TABULO_DATA_DIR" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset WAYLAND_DISPLAY SWAYSOCK
sway_pin_two_foot_apps "$XDG_DATA_HOME/applications" "$TABULO_DATA_DIR/config.json" true
openbox >/dev/null 2>&1 &
SWAY_PIDS+=($!)
for id in alpha beta gamma; do xterm -class "$id" -T "$id window" -e sleep 600 & SWAY_PIDS+=($!); done
"$build/Tolvane.app/Contents/MacOS/tabulo" >/dev/null 2>&1 &
x11_pid=$!
SWAY_PIDS+=("$x11_pid")
sleep 8
r=$(rest "$x11_pid" "$seconds") || exit 1
echo "X11, 3 windows, $seconds s:   $r"
xterm -class delta -T renaming -e sh -c "$renamer" & SWAY_PIDS+=($!)
sleep 3
r=$(rest "$x11_pid" "$seconds") || exit 1
echo "X11, + renaming, $seconds s:  $r"
rm -rf "$x"
