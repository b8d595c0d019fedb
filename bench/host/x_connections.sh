#!/usr/bin/env bash
# How many connections the bundle holds to the X server: at rest with the strip shown, and once a
# card has shown a window, and with a tray once the menu-bar scan has read it. Counted from the
# server's side (ss), so nothing needs X-Resource.
# Usage: bench/host/x_connections.sh [BUILD_DIR]
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/e2e/lib.sh"
e2e_init "${1:-$root/build}"
command -v xclock >/dev/null || e2e_skip "x11-apps is not installed"
command -v ss >/dev/null || e2e_skip "ss (iproute2) is not installed"

x_connections() { e2e_x_connections "$@"; }

e2e_desktop_entry xclock.desktop 时钟 xclock
cat >"$CONFIG" <<JSON
{"version": 1, "pinned": [{"id": "xclock.desktop", "name": "时钟", "path": "$ENTRY_PATH", "policy": "always"}],
 "maxIcons": 5, "centered": false, "showRunning": false, "autoDedup": true, "dockPersistent": false}
JSON
xclock -geometry 400x300+100+300 >/dev/null 2>&1 &
E2E_PIDS+=($!)
sleep 0.5
e2e_start
strip=$(e2e_wait_window "Tolvane" 15) || e2e_fail "the strip window did not appear"
sleep 2
echo "strip shown:        $(x_connections "$APP_PID") X connections"
x=$(e2e_strip_left "$strip" 64)
xdotool mousemove --sync $((x + 6 + 14)) 12
sleep 2
echo "after a card:       $(x_connections "$APP_PID") X connections"
xdotool mousemove --sync 200 600
sleep 1
echo "card closed again:  $(x_connections "$APP_PID") X connections"

# The menu-bar entry scan reads the tray on the worker every 5 seconds once a tray runs.
if command -v trayer >/dev/null; then
  trayer --edge bottom --align left --width 10 --height 24 >/dev/null 2>&1 &
  E2E_PIDS+=($!)
  sleep 7
  echo "tray, after a scan: $(x_connections "$APP_PID") X connections"
fi
