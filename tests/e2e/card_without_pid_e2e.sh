#!/usr/bin/env bash
# A program that sets no _NET_WM_PID (xlogo) runs, is matched to its desktop entry by its window
# class, and its card shows its window instead of saying there is none.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
command -v xlogo >/dev/null || e2e_skip "x11-apps is not installed"

e2e_desktop_entry xlogo.desktop 标志 xlogo
cat >"$CONFIG" <<JSON
{"version": 1, "pinned": [{"id": "xlogo.desktop", "name": "标志", "path": "$ENTRY_PATH", "policy": "always"}],
 "maxIcons": 5, "centered": false, "showRunning": false, "autoDedup": true, "dockPersistent": false}
JSON

xlogo -bg red -fg red -geometry 600x300+100+300 >/dev/null 2>&1 &
E2E_PIDS+=($!)
sleep 0.5

e2e_start
strip=$(e2e_wait_window "Tolvane" 15) || e2e_fail "the strip window did not appear"
shots="${E2E_SHOTS:-$E2E_DIR}"
mkdir -p "$shots"
x=$(e2e_strip_left "$strip" 64)

xdotool mousemove --sync $((x + 6 + 14)) 12
sleep 1.6
e2e_screenshot "$shots/xlogo-card.png"
read -r r g b < <(e2e_card_colour "$E2E_DIR/card.png")
[ "$r" -gt 150 ] && [ "$g" -lt 100 ] && [ "$b" -lt 100 ] || e2e_fail "the card does not show xlogo's red window (colour $r $g $b)"
e2e_alive "$APP_PID" || e2e_fail "the program ended"
echo "ok: xlogo's card shows its window"
