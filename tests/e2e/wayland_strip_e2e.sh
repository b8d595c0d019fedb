#!/usr/bin/env bash
# On sway the strip is a panel of the compositor: a layer surface at the top right that keeps
# windows below its band, never a window in the tree. Resting the pointer on an icon opens the
# card beside it after the delay; the all-applications menu opens beside the strip, takes the
# keyboard and closes on Escape or a click elsewhere, and so does an icon's context menu. Running
# dots follow the compositor's window list and a click on an icon focuses its window. With a
# second output and the first at scale 2, the strip stays on the first and its buffer doubles.
source "$(dirname "$0")/sway_lib.sh"
sway_init "$1" 1280x800
command -v grim >/dev/null || sway_skip "grim is not installed"
command -v convert >/dev/null || sway_skip "imagemagick is not installed"
command -v foot >/dev/null || sway_skip "foot is not installed"

apps="$HOME/.local/share/applications"
sway_pin_two_foot_apps "$apps" "$CONFIG" false
chown -R "$SWAY_UID:$SWAY_GID" "$HOME" "$TABULO_DATA_DIR"
shots="${E2E_SHOTS:-$SWAY_DIR/shots}"
mkdir -p "$shots" && chown "$SWAY_UID:$SWAY_GID" "$shots"

sway_start_input "$1"
sway_start_client alpha "Alpha window"
sway_start_app

# Two pinned entries: 3 + 2 × 29 + 3 + 29 points.
strip_width=93

# Bright pixels (the strip, card and menus are light; the desktop and foot are dark) in a region
# of a screenshot.
bright() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -colorspace gray -threshold 60% \
    -format "%[fx:round(mean*w*h)]" info:
}
shot() { sway_as_user grim "$@"; }
# Our process owns no node of the tree: neither the strip nor a card or menu is a window there.
no_window_of_ours() {
  local found pid
  pid=$APP_PID
  kill -0 "$pid" 2>/dev/null || sway_fail "$1: the program is not running"
  found=$(sway_msg -t get_tree | python3 -c '
import json, sys
pid = int(sys.argv[1])
def walk(n):
    if n.get("pid") == pid:
        print(n.get("type"), n.get("name"))
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))' "$pid")
  [ -z "$found" ] || sway_fail "$1: a window of ours is in the tree: $found"
}
alpha_top() {
  sway_msg -t get_tree | python3 -c '
import json, sys
def walk(n):
    if n.get("app_id") == "alpha":
        print(n["rect"]["y"])
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))'
}
strip_shown() {
  shot -o HEADLESS-1 "$shots/start.png" && [ "$(bright "$shots/start.png" 1180 2 100 1)" -ge "$strip_width" ]
}

sway_wait_for 15 strip_shown || sway_fail "no strip at the top right of the output"
[ "$(bright "$shots/start.png" 0 2 1180 1)" -eq 0 ] || sway_fail "light pixels left of the strip's place"
no_window_of_ours "at start"
sway_wait_for 5 test -n "$(alpha_top)" || sway_fail "the client window did not appear"
top=$(alpha_top)
[ "$top" -ge 24 ] || sway_fail "a tiled window starts at y $top, inside the strip's band"

# Hover: the first icon's slot centre, 3 + 14.5 points from the strip's left edge.
icon_x=$((1280 - strip_width + 17))
start=$(date +%s%N)
sway_msg seat seat0 cursor set "$icon_x" 12 >/dev/null
shot -o HEADLESS-1 "$shots/hover-early.png"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
# A screenshot on a busy machine can outlast the delay; only an early one proves anything.
if [ "$elapsed" -lt 400 ]; then
  [ "$(bright "$shots/hover-early.png" 1000 80 200 40)" -lt 100 ] \
    || sway_fail "a card showed ${elapsed} ms after the pointer arrived"
fi
sleep 1
shot -o HEADLESS-1 "$shots/hover-open.png"
[ "$(bright "$shots/hover-open.png" 1000 80 200 40)" -gt 4000 ] || sway_fail "no card under the icon after the delay"
no_window_of_ours "with the card open"
# From the icon onto the card within the grace period: it stays.
sway_msg seat seat0 cursor set 1100 100 >/dev/null
sleep 0.8
shot -o HEADLESS-1 "$shots/hover-on-card.png"
[ "$(bright "$shots/hover-on-card.png" 1000 80 200 40)" -gt 4000 ] || sway_fail "the card closed under the pointer"
# Away from icon and card: the card closes after the grace period.
sway_msg seat seat0 cursor set 300 500 >/dev/null
sleep 0.8
shot -o HEADLESS-1 "$shots/hover-closed.png"
[ "$(bright "$shots/hover-closed.png" 1000 80 200 40)" -lt 100 ] || sway_fail "the card stayed open after the pointer left"

# The all-applications menu from the trailing control: opens below it, closes on Escape.
click() {
  sway_msg seat seat0 cursor set "$1" "$2" >/dev/null
  sway_msg seat seat0 cursor press button1 >/dev/null
  sway_msg seat seat0 cursor release button1 >/dev/null
}
menu_open() { shot -o HEADLESS-1 "$shots/menu.png" && [ "$(bright "$shots/menu.png" 1130 40 140 60)" -gt 4000 ]; }
menu_closed() { shot -o HEADLESS-1 "$shots/menu.png" && [ "$(bright "$shots/menu.png" 1130 40 140 60)" -lt 100 ]; }
click 1265 12
sway_wait_for 5 menu_open || sway_fail "the all-applications menu did not open"
no_window_of_ours "with the menu open"
sway_key 1
sway_wait_for 5 menu_closed || sway_fail "Escape did not close the menu"
click 1265 12
sway_wait_for 5 menu_open || sway_fail "the menu did not open again"
click 300 500
sway_wait_for 5 menu_closed || sway_fail "a click elsewhere did not close the menu"

# A right-click on an icon opens its context menu there; Escape closes it.
sway_msg seat seat0 cursor set "$icon_x" 12 >/dev/null
sway_msg seat seat0 cursor press button3 >/dev/null
sway_msg seat seat0 cursor release button3 >/dev/null
context_open() { shot -o HEADLESS-1 "$shots/context.png" && [ "$(bright "$shots/context.png" 1140 30 120 30)" -gt 2500 ]; }
context_closed() { shot -o HEADLESS-1 "$shots/context.png" && [ "$(bright "$shots/context.png" 1140 30 120 30)" -lt 100 ]; }
sway_wait_for 5 context_open || sway_fail "a right-click on an icon opened no menu"
no_window_of_ours "with the context menu open"
sway_key 1
sway_wait_for 5 context_closed || sway_fail "Escape did not close the context menu"
sway_msg seat seat0 cursor set 300 500 >/dev/null

# Running dots from the compositor's window list: alpha's window is open, beta's not yet. A new
# beta window gets its dot; a click on alpha's icon brings alpha's window forward; closing beta's
# window takes its dot away.
# Dark pixels on the strip's light ground below an icon: its dot (grey, or the accent when active).
dark() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -colorspace gray -threshold 70% -negate \
    -format "%[fx:round(mean*w*h)]" info:
}
dots() {
  shot -o HEADLESS-1 "$shots/dots.png" || return 1
  alpha_dot=$(dark "$shots/dots.png" 1197 20 16 4)
  beta_dot=$(dark "$shots/dots.png" 1226 20 16 4)
}
running_are() {
  dots || return 1
  [ $((alpha_dot > 0)) -eq "$1" ] && [ $((beta_dot > 0)) -eq "$2" ]
}
focused_app() {
  sway_msg -t get_tree | python3 -c '
import json, sys
def walk(n):
    if n.get("focused") and n.get("app_id"):
        print(n["app_id"])
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))'
}
sway_wait_for 10 running_are 1 0 || sway_fail "running dots: alpha $alpha_dot, beta $beta_dot; expected alpha's only"
sway_start_client beta "Beta window"
beta_pid=$CLIENT_PID
sway_wait_for 10 running_are 1 1 || sway_fail "no running dot for the new beta window"
sway_wait_for 5 test "$(focused_app)" = beta || sway_fail "the new beta window did not take the focus"
click "$icon_x" 12
sway_wait_for 5 test "$(focused_app)" = alpha || sway_fail "a click on alpha's icon focused $(focused_app)"
sway_msg seat seat0 cursor set 300 500 >/dev/null
kill "$beta_pid"
sway_wait_for 10 running_are 1 0 || sway_fail "beta's dot stayed after its window closed"
sleep 1

# A second output, and the first at scale 2: the strip stays on the first, drawn at twice the pixels.
sway_msg create_output >/dev/null || sway_fail "sway made no second output"
sway_msg output HEADLESS-1 scale 2 >/dev/null
doubled() {
  shot -o HEADLESS-1 "$shots/scale2.png" && [ "$(bright "$shots/scale2.png" 1000 4 280 1)" -eq $((2 * strip_width)) ]
}
sway_wait_for 10 doubled || sway_fail "the strip is not $((2 * strip_width)) pixels wide at scale 2 ($(bright "$shots/scale2.png" 1000 4 280 1))"
shot -o HEADLESS-2 "$shots/second.png"
[ "$(bright "$shots/second.png" 0 4 1920 1)" -eq 0 ] || sway_fail "a strip appeared on the second output too"
no_window_of_ours "with two outputs"
kill -0 "$APP_PID" 2>/dev/null || sway_fail "the program ended"

# Quitting from the menu by keys (Up wraps to its last item): the program ends cleanly, its
# surfaces and seat let go before the connection.
click $((640 - 15)) 12
sleep 1
sway_key 103
sway_key 28
sway_wait_for 10 sh -c "! kill -0 $APP_PID 2>/dev/null" || sway_fail "quitting from the menu did not end the program"
wait "$APP_PID"
status=$?
[ "$status" -eq 0 ] || sway_fail "the program ended with status $status"
echo "ok: layer surface with its band, card after the delay, running dots and activation by click, menu with keys, doubled at scale 2 on its output, clean quit"
