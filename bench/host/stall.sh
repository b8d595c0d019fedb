#!/usr/bin/env bash
# The longest main-loop gap of the real program while its session bus stops answering (the bus
# daemon frozen once the strip is up) and the Dock file sits on a slow disk (every open of it
# sleeps SLOW_MS first), against neither. The Dock is kept hidden, so the keeper reads its file. In each run the probe pings the strip window every 5 ms
# for SECONDS (the toolkit answers from the main thread), and halfway through the strip's
# "在文件管理器中显示" is chosen for its one pinned application. In the mode "300 without pid" a
# client maps 300 windows without _NET_WM_PID instead (their process is found by WM_COMMAND).
# Usage: bench/host/stall.sh [BUILD_DIR] [SECONDS] [SLOW_MS]   (MODES="frozen bus,quiet" picks runs)
# Needs: ninja -C BUILD tabulo TabuloNative loop_probe slow_open window_farm; Xvfb, xdotool,
# dbus-daemon, openbox.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-20}
slow_ms=${3:-300}
probe=$build/bench/host/loop_probe
slow=$build/bench/host/slow_open.so
farm=${FARM:-$build/bench/idle/window_farm}
source "$root/tests/e2e/lib.sh"
for f in "$probe" "$slow"; do
  [ -e "$f" ] || { echo "build first (ninja -C $build tabulo TabuloNative loop_probe slow_open): $f" >&2; exit 1; }
done
command -v dbus-daemon >/dev/null || { echo "dbus-daemon is not installed" >&2; exit 1; }
e2e_init "$build"

if command -v openbox >/dev/null; then
  openbox >"$E2E_DIR/openbox.log" 2>&1 &
  E2E_PIDS+=($!)
  sleep 1
fi

e2e_desktop_entry bench-app.desktop 样例 xlogo
cat >"$CONFIG" <<JSON
{"version": 1, "pinned": [{"id": "bench-app.desktop", "name": "样例", "path": "$ENTRY_PATH", "policy": "always"}],
 "maxIcons": 5, "centered": false, "showRunning": false, "autoDedup": true, "dockPersistent": true,
 "dockBackup": {"autohide": false, "autohide-delay": null}}
JSON
mkdir -p "$HOME/Library/Preferences"
cat >"$HOME/Library/Preferences/com.apple.dock.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>autohide</key><true/><key>autohide-delay</key><real>315360000</real><key>persistent-apps</key><array/></dict></plist>
PLIST

# The strip's menu for its icon, last entry chosen with KEY ("Return" reveals, "Escape" closes).
icon_menu() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove "$((X + 20))" "$((Y + 12))" click 3
  sleep 0.5
  xdotool key Up key "$2"
}

# One run: MODE is "quiet", "frozen bus", "slow Dock" or "both". Prints the probe's line.
run() {
  local mode=$1 bus_pid address strip x y farm_pid=
  : >"$E2E_DIR/bus"
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$E2E_DIR/bus" >/dev/null 2>&1 &
  bus_pid=$!
  E2E_PIDS+=("$bus_pid")
  for _ in $(seq 100); do [ -s "$E2E_DIR/bus" ] && break; sleep 0.05; done
  address=$(head -n1 "$E2E_DIR/bus")
  [ -n "$address" ] || e2e_fail "the bus did not start"
  if [ "$mode" = "slow Dock" ] || [ "$mode" = both ]; then
    DBUS_SESSION_BUS_ADDRESS=$address LD_PRELOAD=$slow SLOW_OPEN_SUFFIX=com.apple.dock.plist SLOW_OPEN_MS=$slow_ms e2e_start
  else
    DBUS_SESSION_BUS_ADDRESS=$address e2e_start
  fi
  strip=$(e2e_wait_window Tolvane 30) || e2e_fail "no strip window ($mode)"
  # Start-up done: the first Dock reads, the first scan cycle; the menu's first showing (fonts
  # loaded) is not what is measured.
  sleep 5
  icon_menu "$strip" Escape
  sleep 1
  if [ "$mode" = "frozen bus" ] || [ "$mode" = both ]; then kill -STOP "$bus_pid"; fi
  "$probe" "$strip" "$seconds" 5 >"$E2E_DIR/probe.out" 2>&1 &
  local probe_pid=$!
  sleep "$((seconds / 2))"
  if [ "$mode" = "300 without pid" ]; then
    FARM_NO_PID=1 "$farm" 300 >"$E2E_DIR/farm.out" 2>&1 &
    farm_pid=$!
    E2E_PIDS+=("$farm_pid")
  else
    icon_menu "$strip" Return
  fi
  wait "$probe_pid" || e2e_fail "the probe failed ($mode): $(cat "$E2E_DIR/probe.out")"
  printf '%-11s %s\n' "$mode" "$(cat "$E2E_DIR/probe.out")"
  kill -TERM "$APP_PID"
  e2e_wait_exit "$APP_PID" 10 || e2e_fail "the program did not quit ($mode)"
  [ -n "${farm_pid:-}" ] && kill "$farm_pid" 2>/dev/null && farm_pid=
  kill -CONT "$bus_pid" 2>/dev/null
  kill "$bus_pid" 2>/dev/null
  wait "$bus_pid" 2>/dev/null
}

echo "main-loop answer times over ${seconds} s, pinged every 5 ms; slow Dock = ${slow_ms} ms per open; load $(cut -d' ' -f1-3 /proc/loadavg)"
IFS=, read -ra modes <<<"${MODES:-quiet,frozen bus,slow Dock,both}"
for mode in "${modes[@]}"; do run "$mode"; done
