#!/usr/bin/env bash
# A pinned "auto" application gives its strip icon up to its own tray icon in a tray on the top edge
# within one 5-second cycle, and gets it back when the tray icon goes; with the tray on the bottom
# edge the icon never goes.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
command -v trayer >/dev/null || e2e_skip "trayer is not installed"
sample="$1/tests/e2e/tray_sample"
[ -x "$sample" ] || e2e_fail "no tray sample at $sample"
# Qt docks an XEmbed icon only when no StatusNotifierItem watcher is on the session bus: give it no bus.
unset DBUS_SESSION_BUS_ADDRESS

e2e_pin_tray_sample "$sample"

start_trayer() {
  trayer --edge "$1" --align left --width 10 --height 24 --SetDockType true >"$E2E_DIR/trayer.log" 2>&1 &
  TRAYER_PID=$!
  E2E_PIDS+=("$TRAYER_PID")
  for i in $(seq 100); do
    xdotool search --class trayer >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  e2e_fail "trayer did not start"
}

e2e_start_tray_sample "$sample"

# Where the sample's tray icon sits on the root window ("x y"); nothing while it is not docked.
icon_position() {
  local id info
  for id in $(xdotool search --pid "$SAMPLE_PID" 2>/dev/null); do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q "Map State: IsViewable" <<<"$info" || continue
    [ "$(awk '/Height:/ {print $2}' <<<"$info")" -le 24 ] || continue
    awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}' <<<"$info"
    return 0
  done
  return 1
}

width() { xwininfo -id "$strip" | awk '/Width:/ {print $2}'; }

start_trayer top
e2e_start
strip=$(e2e_wait_window "Tolvane" 15) || e2e_fail "the strip window did not appear"
# One slot, 6 + 29 + 29 points, while the sample shows no tray icon.
e2e_wait_width "$strip" = 64 10 >/dev/null || e2e_fail "strip width $(width), expected 64 for the sample's icon"

# One 5-second cycle, plus room for a machine under load.
e2e_tell_sample show
for i in $(seq 50); do icon_position >/dev/null && break; sleep 0.1; done
pos=$(icon_position) || e2e_fail "the sample's tray icon did not dock"
[ "${pos#* }" -lt 24 ] || e2e_fail "the tray icon sits at $pos, not on the top edge"
took=$(e2e_wait_width "$strip" ! 64 9) || e2e_fail "the strip icon stayed while the tray icon showed at $pos"
echo "icon yielded after ${took}s"
# A scan has read the tray on the worker: still only Qt's connection and the worker's.
if command -v ss >/dev/null; then
  links=$(e2e_x_connections "$APP_PID")
  [ "$links" -le 2 ] || e2e_fail "the program holds $links X connections while the tray is scanned, expected 2"
  echo "X connections during the scan: $links"
fi
e2e_tell_sample hide
took=$(e2e_wait_width "$strip" = 64 9) || e2e_fail "the strip icon did not come back when the tray icon went"
echo "icon back after ${took}s"

# The same tray on the bottom edge: the icon is visible but not in the top band, so nothing yields.
kill "$TRAYER_PID"
wait "$TRAYER_PID" 2>/dev/null
start_trayer bottom
e2e_tell_sample show
for i in $(seq 50); do icon_position >/dev/null && break; sleep 0.1; done
pos=$(icon_position) || e2e_fail "the sample's tray icon did not dock at the bottom"
[ "${pos#* }" -ge 850 ] || e2e_fail "the tray icon sits at $pos, not on the bottom edge"
for i in $(seq 110); do
  [ "$(width)" = 64 ] || e2e_fail "the strip icon went although the tray icon is at the bottom ($pos)"
  sleep 0.1
done
e2e_alive "$APP_PID" || e2e_fail "the program ended"
echo "ok: yields to a top tray icon, keeps its icon for a bottom one"
