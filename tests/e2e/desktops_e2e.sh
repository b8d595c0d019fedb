#!/usr/bin/env bash
# Under openbox with four desktops: the strip, its reserved band and the centred panel are on
# every desktop (the card is an override-redirect window, which no window manager confines); a click on an application prefers its windows on this desktop (restoring
# a minimised one) and otherwise switches to the desktop of its most recent window.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
command -v xlogo >/dev/null || e2e_skip "x11-apps is not installed"
e2e_start_openbox 4

e2e_desktop_entry xlogo.desktop 标志 xlogo /usr/share/icons/Adwaita/48x48/places/user-trash.png
profile() {
  cat >"$CONFIG" <<JSON
{"version": 1, "pinned": [{"id": "xlogo.desktop", "name": "标志", "path": "$ENTRY_PATH", "policy": "always"}],
 "maxIcons": 5, "centered": $1, "showRunning": false, "autoDedup": true, "dockPersistent": false}
JSON
}
shots="${E2E_SHOTS:-$E2E_DIR}"
mkdir -p "$shots"

# Three windows of one application: A and B on the first desktop, C on the second.
declare -A win
left=100
for name in A B C; do
  xlogo -title "logo $name" -geometry 300x200+$left+200 >/dev/null 2>&1 &
  left=$((left + 320))
  E2E_PIDS+=($!)
  win[$name]=$(e2e_wait_window "logo $name" 10) || e2e_fail "window $name did not appear"
done
xdotool set_desktop_for_window "${win[C]}" 1

# The window manager's answer: all desktops, and sticky where it keeps that state (openbox does not).
sticky_supported=$(xprop -root _NET_SUPPORTED | grep -c _NET_WM_STATE_STICKY)
on_every_desktop() {
  xprop -id "$1" _NET_WM_DESKTOP | grep -q "= 4294967295$" \
    && { [ "$sticky_supported" = 0 ] || xprop -id "$1" _NET_WM_STATE | grep -q STICKY; }
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
desktop_is() { [ "$(xdotool get_desktop)" = "$1" ]; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# Shown and active; on the shared test machine another client's new window may take the focus a
# moment later, which is no failure as long as none of this application's other windows has it.
activated() {
  local active
  viewable "$1" || return 1
  active=$(xdotool getactivewindow 2>/dev/null)
  [ "$active" = "$1" ] && return 0
  for w in "${win[@]}"; do [ "$active" = "$w" ] && return 1; done
  [ -n "$active" ]
}
minimised() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
# Of the given windows, the one highest in the window manager's stacking order (most recent).
topmost_of() {
  local id top=""
  for id in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //' | tr -d ',' ); do
    id=$((id))
    for w in "$@"; do [ "$id" = "$w" ] && top=$id; done
  done
  echo "$top"
}

profile false
e2e_start
strip=$(e2e_wait_window "Tolvane" 15) || e2e_fail "the strip window did not appear"
e2e_wait_for 5 on_every_desktop "$strip" || e2e_fail "the strip is not on every desktop: $(xprop -id "$strip" _NET_WM_DESKTOP _NET_WM_STATE)"
x=$(e2e_strip_left "$strip" 64)
for desktop in 0 1 2 3; do
  xdotool set_desktop "$desktop"
  e2e_wait_for 5 desktop_is "$desktop" || e2e_fail "openbox did not switch to desktop $desktop"
  e2e_wait_for 5 viewable "$strip" || e2e_fail "no strip on desktop $desktop"
  [ "$desktop" -le 1 ] && e2e_screenshot "$shots/desktop-$((desktop + 1))-strip.png"
done
# Every desktop's work area starts below the strip's band.
tops=$(xprop -root _NET_WORKAREA | sed 's/.*= //' | tr -d ' ' | tr ',' '\n' | awk 'NR % 4 == 2')
[ "$(wc -l <<<"$tops")" = 4 ] || e2e_fail "no work area per desktop: $(xprop -root _NET_WORKAREA)"
while read -r top; do
  [ "$top" -ge 24 ] || e2e_fail "a desktop's work area reaches under the strip: $(xprop -root _NET_WORKAREA)"
done <<<"$tops"

click_icon() { xdotool mousemove --sync $((x + 6 + 14)) 12 click 1; xdotool mousemove --sync 700 700; }

# Here: A and B minimised on the first desktop, C on the second. The click restores the more
# recent of A and B (as the window manager stacks them) and stays on this desktop.
xdotool set_desktop 0
e2e_wait_for 5 desktop_is 0 || e2e_fail "openbox did not switch to desktop 0"
xdotool windowactivate --sync "${win[A]}" 2>/dev/null
xdotool windowactivate --sync "${win[B]}" 2>/dev/null
xdotool windowminimize --sync "${win[A]}"
xdotool windowminimize --sync "${win[B]}"
minimised "${win[A]}" && minimised "${win[B]}" || e2e_fail "openbox did not minimise A and B"
want=$(topmost_of "${win[A]}" "${win[B]}")
click_icon
e2e_wait_for 5 activated "$want" || e2e_fail "the click did not activate $want ($(xprop -id "$want" WM_NAME _NET_WM_STATE _NET_WM_DESKTOP | tr "\n" " ")) on this desktop (active $(xdotool getactivewindow getwindowname 2>/dev/null))"
minimised "$want" && e2e_fail "the activated window is still minimised"
desktop_is 0 || e2e_fail "the click left this desktop although the application has windows here"

# None here: the click goes to the desktop of the most recent window, first on the first
# desktop, then, once C was used last, on the second.
for round in 1 2; do
  if [ "$round" = 2 ]; then
    xdotool windowactivate --sync "${win[C]}" 2>/dev/null
    e2e_wait_for 5 activated "${win[C]}" || e2e_fail "could not activate C"
  fi
  want=$(topmost_of "${win[A]}" "${win[B]}" "${win[C]}")
  [ "$round" = 1 ] || [ "$want" = "${win[C]}" ] || e2e_fail "C is not on top after it was activated"
  want_desktop=$(xdotool get_desktop_for_window "$want")
  xdotool set_desktop 3
  e2e_wait_for 5 desktop_is 3 || e2e_fail "openbox did not switch to desktop 3"
  click_icon
  e2e_wait_for 5 desktop_is "$want_desktop" || e2e_fail "round $round: the click did not switch to desktop $want_desktop (now $(xdotool get_desktop))"
  e2e_wait_for 5 activated "$want" || e2e_fail "round $round: the click did not activate $want ($(xprop -id "$want" WM_NAME _NET_WM_STATE _NET_WM_DESKTOP | tr "\n" " ")); active $(xdotool getactivewindow getwindowname 2>/dev/null); stacking $(xprop -root _NET_CLIENT_LIST_STACKING)"
done

# The centred panel, after a restart in centred mode.
kill "$APP_PID"
e2e_wait_exit "$APP_PID" 10 || e2e_fail "the program did not end"
profile true
e2e_start
panel=$(e2e_wait_window "砚舟 · 居中应用栏" 15) || e2e_fail "the centred panel did not appear"
e2e_wait_for 5 on_every_desktop "$panel" || e2e_fail "the centred panel is not on every desktop"
xdotool set_desktop 2
e2e_wait_for 5 desktop_is 2 || e2e_fail "openbox did not switch to desktop 2"
e2e_wait_for 5 viewable "$panel" || e2e_fail "no centred panel on desktop 2"
e2e_alive "$APP_PID" || e2e_fail "the program ended"
echo "ok: strip, band and centred panel on every desktop; activation across desktops"
