#!/usr/bin/env bash
# Ctrl+Alt+, gives the strip the keyboard with a focus ring; Right moves it, Return opens the icon's
# application as a click does, and Escape gives the keyboard back to the window that had it.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
command -v xlogo >/dev/null || e2e_skip "x11-apps is not installed"

recorder="$E2E_DIR/recorder"
printf '#!/bin/sh\necho started >>"%s"\n' "$E2E_DIR/started" >"$recorder"
chmod +x "$recorder"
e2e_desktop_entry first.desktop 第一 xlogo folder-pictures
first=$ENTRY_PATH
e2e_desktop_entry recorder.desktop 记录器 "$recorder" folder-pictures
second=$ENTRY_PATH
cat >"$CONFIG" <<JSON
{"version": 1, "pinned": [{"id": "first.desktop", "name": "第一", "path": "$first", "policy": "always"},
 {"id": "recorder.desktop", "name": "记录器", "path": "$second", "policy": "always"}],
 "maxIcons": 5, "centered": false, "showRunning": false, "autoDedup": true, "dockPersistent": false}
JSON

# The window that has the keyboard before the shortcut.
xlogo -geometry 200x200+100+200 >/dev/null 2>&1 &
E2E_PIDS+=($!)
logo=$(e2e_wait_window xlogo 10) || e2e_fail "xlogo did not appear"
e2e_start
strip=$(e2e_wait_window "Tolvane" 15) || e2e_fail "the strip window did not appear"
left=$(e2e_strip_left "$strip" 93)
xdotool windowfocus --sync "$logo"
focused() { printf '%d' "$(xdotool getwindowfocus)"; }
[ "$(focused)" = "$logo" ] || e2e_fail "xlogo does not have the keyboard to begin with"

xdotool key ctrl+alt+comma
for i in $(seq 30); do [ "$(focused)" = "$strip" ] && break; sleep 0.1; done
[ "$(focused)" = "$strip" ] || e2e_fail "the shortcut did not give the strip the keyboard (focus on $(focused))"
xdotool key Right
sleep 0.3
shots="${E2E_SHOTS:-$E2E_DIR}"
xwd -root -silent | convert xwd:- -crop "93x24+$left+0" +repage -scale 400% "png:$shots/strip-focus-ring.png"
# The ring in the accent around the second slot (x 32...61): blue-dominant pixels on its top edge.
blue=$(xwd -root -silent | convert xwd:- -crop "25x2+$((left + 34))+1" +repage -fx 'b > 0.6 && r < 0.5 ? 1 : 0' \
  -format '%[fx:int(mean*w*h+0.5)]' info:-)
[ "$blue" -gt 10 ] || e2e_fail "no focus ring on the second icon ($blue accent pixels)"

xdotool key Return
for i in $(seq 50); do [ -s "$E2E_DIR/started" ] && break; sleep 0.1; done
[ -s "$E2E_DIR/started" ] || e2e_fail "Return did not open the focused icon's application"

xdotool windowfocus --sync "$logo"
xdotool key ctrl+alt+comma
for i in $(seq 30); do [ "$(focused)" = "$strip" ] && break; sleep 0.1; done
[ "$(focused)" = "$strip" ] || e2e_fail "a second press did not give the strip the keyboard (focus on $(focused))"
xdotool key Escape
for i in $(seq 30); do [ "$(focused)" = "$logo" ] && break; sleep 0.1; done
[ "$(focused)" = "$logo" ] || e2e_fail "Escape did not give the keyboard back to xlogo (focus on $(focused))"
# Once the keyboard went elsewhere, the shortcut still takes it: the server refuses a focus request
# dated before the last change of focus.
xdotool key ctrl+alt+comma
for i in $(seq 30); do [ "$(focused)" = "$strip" ] && break; sleep 0.1; done
[ "$(focused)" = "$strip" ] || e2e_fail "the shortcut after Escape did not give the strip the keyboard (focus on $(focused))"
xdotool key Escape
for i in $(seq 30); do [ "$(focused)" = "$logo" ] && break; sleep 0.1; done
e2e_alive "$APP_PID" || e2e_fail "the program ended"
echo "ok: shortcut focused the strip with a ring; Right and Return opened the second icon; Escape returned focus"
