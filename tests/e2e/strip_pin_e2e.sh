#!/usr/bin/env bash
# Two real X11 applications appear on the strip (the pinned one first); pinning the other from its
# icon's context menu reaches config.json, in order.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
command -v xclock >/dev/null && command -v xlogo >/dev/null || e2e_skip "x11-apps is not installed"

e2e_desktop_entry xclock.desktop 时钟 xclock folder-pictures
e2e_desktop_entry xlogo.desktop 标志 xlogo /usr/share/icons/Adwaita/48x48/places/user-trash.png
cat >"$CONFIG" <<JSON
{"version": 1, "pinned": [{"id": "xlogo.desktop", "name": "标志", "path": "$ENTRY_PATH", "policy": "always"}],
 "maxIcons": 5, "centered": false, "showRunning": true, "autoDedup": true, "dockPersistent": false}
JSON

xclock -geometry 120x120+100+200 >/dev/null 2>&1 &
E2E_PIDS+=($!)
xlogo -geometry 120x120+300+200 >/dev/null 2>&1 &
E2E_PIDS+=($!)
sleep 0.5

e2e_start
strip=$(e2e_wait_window "Tolvane" 15) || e2e_fail "the strip window did not appear"

# Pinned xlogo and running xclock: two slots, 6 + 2 × 29 + 29 points wide, at the top right.
width=""
for i in $(seq 50); do
  width=$(xwininfo -id "$strip" | awk '/Width:/ {print $2}')
  [ "$width" = 93 ] && break
  sleep 0.1
done
[ "$width" = 93 ] || e2e_fail "strip width $width, expected 93 for two icons"
geometry=$(xwininfo -id "$strip")
x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")
[ "$y" = 0 ] && [ "$x" = $((1440 - 93)) ] || e2e_fail "strip at $x,$y, expected the top-right corner"
xprop -id "$strip" _NET_WM_WINDOW_TYPE | grep -q _NET_WM_WINDOW_TYPE_DOCK || e2e_fail "the strip is not a dock-type window"
shots="${E2E_SHOTS:-$E2E_DIR}"
mkdir -p "$shots"
xwd -root -silent | convert xwd:- -crop "93x24+$x+$y" +repage -scale 400% "png:$shots/strip-normal.png"

# Right-click the second slot (xclock: slot 1 spans x 32…61) and choose "固定到应用栏", the second item.
xdotool mousemove --sync $((x + 46)) 12 click 3
sleep 0.5
xdotool key Down Down Return
for i in $(seq 50); do
  grep -q '"xclock.desktop"' "$CONFIG" && break
  sleep 0.1
done
python3 - "$CONFIG" <<'PY' || e2e_fail "config.json does not list xlogo then xclock: $(cat "$CONFIG")"
import json, sys
pinned = [a["id"] for a in json.load(open(sys.argv[1]))["pinned"]]
sys.exit(0 if pinned == ["xlogo.desktop", "xclock.desktop"] else 1)
PY
e2e_alive "$APP_PID" || e2e_fail "the program ended"
echo "ok: strip $strip 93 wide at the top right; xclock pinned after xlogo"
