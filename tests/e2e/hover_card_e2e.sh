#!/usr/bin/env bash
# Resting the pointer on a running application's icon opens its card with a live image of its
# window, even while another window covers it; leaving closes the card.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
command -v xclock >/dev/null && command -v xlogo >/dev/null || e2e_skip "x11-apps is not installed"

e2e_desktop_entry xclock.desktop 时钟 xclock
cat >"$CONFIG" <<JSON
{"version": 1, "pinned": [{"id": "xclock.desktop", "name": "时钟", "path": "$ENTRY_PATH", "policy": "always"}],
 "maxIcons": 5, "centered": false, "showRunning": false, "autoDedup": true, "dockPersistent": false}
JSON

# A red digital clock that changes every second, completely covered by a blue xlogo.
xclock -digital -update 1 -bg red -fg white -face "DejaVu Sans:size=40" -geometry 600x300+100+300 >/dev/null 2>&1 &
E2E_PIDS+=($!)
sleep 0.5
xlogo -bg blue -fg blue -geometry 700x400+50+250 >/dev/null 2>&1 &
E2E_PIDS+=($!)
sleep 0.5

e2e_start
strip=$(e2e_wait_window "Tolvane" 15) || e2e_fail "the strip window did not appear"
shots="${E2E_SHOTS:-$E2E_DIR}"
mkdir -p "$shots"
x=$(e2e_strip_left "$strip" 64)

e2e_screenshot "$shots/hover-before.png"
start=$(date +%s%N)
xdotool mousemove --sync $((x + 6 + 14)) 12
sleep 0.1
read -r r g b < <(e2e_card_colour "$shots/hover-early.png")
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
# On a busy machine the screenshot itself can outlast the delay; only an early one proves anything.
if [ "$elapsed" -lt 400 ]; then
  [ "$r" -lt 150 ] || e2e_fail "a card appeared ${elapsed} ms after the pointer arrived (colour $r $g $b)"
fi
sleep 1.2
e2e_screenshot "$shots/hover-open.png"
read -r r g b < <(e2e_card_colour "$shots/card-1.png")
[ "$r" -gt 150 ] && [ "$b" -lt 100 ] || e2e_fail "the card does not show the covered red clock (colour $r $g $b)"
sleep 2.2
e2e_card_colour "$shots/card-2.png" >/dev/null
changed=$(compare -metric AE "$shots/card-1.png" "$shots/card-2.png" null: 2>&1 | cut -d' ' -f1)
[ "${changed%.*}" -gt 20 ] || e2e_fail "the card image did not update ($changed pixels changed)"

# Leaving the icon downwards-left, away from the card: it closes after the grace period.
xdotool mousemove --sync 200 600
sleep 0.8
e2e_screenshot "$shots/hover-closed.png"
read -r r g b < <(e2e_card_colour "$shots/card-closed.png")
[ "$r" -lt 150 ] || e2e_fail "the card stayed open after the pointer left (colour $r $g $b)"
e2e_alive "$APP_PID" || e2e_fail "the program ended"
echo "ok: card opened after the delay, showed the covered window, updated, and closed"
