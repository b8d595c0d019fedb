#!/usr/bin/env bash
# In centred mode the strip sits in its own panel in the middle of the top edge, and the status
# item shrinks to the 29-point brand button.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
command -v xlogo >/dev/null || e2e_skip "x11-apps is not installed"

e2e_desktop_entry xlogo.desktop 标志 xlogo /usr/share/icons/Adwaita/48x48/places/user-trash.png
cat >"$CONFIG" <<JSON
{"version": 1, "pinned": [{"id": "xlogo.desktop", "name": "标志", "path": "$ENTRY_PATH", "policy": "always"},
  {"id": "gone.desktop", "name": "旧应用", "path": "/nowhere/gone.desktop", "policy": "always"}],
 "maxIcons": 5, "centered": true, "showRunning": true, "autoDedup": true, "dockPersistent": false}
JSON

xlogo -geometry 120x120+300+200 >/dev/null 2>&1 &
E2E_PIDS+=($!)
sleep 0.5

e2e_start
panel=$(e2e_wait_window "砚舟 · 居中应用栏" 15) || e2e_fail "the centred panel did not appear"
geometry=$(xwininfo -id "$panel")
width=$(awk '/Width:/ {print $2}' <<<"$geometry")
x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")
[ "$width" = 93 ] || e2e_fail "panel width $width, expected 93 for two icons"
[ "$x" = $(((1440 - 93) / 2)) ] || [ "$x" = $(((1440 - 93 + 1) / 2)) ] || e2e_fail "panel x $x is not centred"
[ "$y" = 0 ] || e2e_fail "panel y $y, expected 0"
item=$(e2e_wait_window "Tolvane" 5) || e2e_fail "the status item is gone"
[ "$(xwininfo -id "$item" | awk '/Width:/ {print $2}')" = 29 ] || e2e_fail "the status item is not the 29-point button"

shots="${E2E_SHOTS:-$E2E_DIR}"
mkdir -p "$shots"
xwd -root -silent | convert xwd:- -crop "$((width + 40))x24+$((x - 20))+0" +repage -scale 400% "png:$shots/strip-centered.png"
xwd -root -silent | convert xwd:- -crop "29x24+$((1440 - 29))+0" +repage -scale 400% "png:$shots/status-item-centered.png"

# The missing pinned app's icon reports itself when clicked.
xdotool mousemove --sync $((x + 3 + 29 + 14)) 12 click 1
sleep 1
e2e_alive "$APP_PID" || e2e_fail "the program ended"
echo "ok: centred panel $panel at $x,$y, status item 29 wide"
