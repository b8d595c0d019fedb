#!/usr/bin/env bash
# An application on the session bus sets a count on its launcher entry: the badge shows on its strip
# icon, hides when count-visible turns false, and goes when the application leaves the bus.
if [ -z "${E2E_SESSION_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session is not installed" >&2; exit 77; }
  E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
emitter="$1/tests/e2e/launcher_emitter"
[ -x "$emitter" ] || e2e_fail "no emitter at $emitter"
command -v xlogo >/dev/null || e2e_skip "x11-apps is not installed"

e2e_desktop_entry xlogo.desktop 标志 xlogo /usr/share/icons/Adwaita/48x48/places/user-trash.png
cat >"$CONFIG" <<JSON
{"version": 1, "pinned": [{"id": "xlogo.desktop", "name": "标志", "path": "$ENTRY_PATH", "policy": "always"}],
 "maxIcons": 5, "centered": false, "showRunning": false, "autoDedup": true, "dockPersistent": false}
JSON

e2e_start
strip=$(e2e_wait_window "Tolvane" 15) || e2e_fail "the strip window did not appear"
left=$(e2e_strip_left "$strip" 64)

# The badge's red in the top right corner of the one icon's slot (x 3...32 of the strip, the top 11 rows).
red_pixels() {
  xwd -root -silent | convert xwd:- -crop "14x11+$((left + 18))+0" +repage \
    -fuzz 12% -fill '#00ff00' -opaque '#e0332e' -fuzz 0 -fill black +opaque '#00ff00' \
    -format '%[fx:int(mean.g*w*h+0.5)]' info:-
}
wait_red() { # wait_red present|absent
  local i n
  for i in $(seq 50); do
    n=$(red_pixels)
    { [ "$1" = present ] && [ "$n" -gt 12 ]; } || { [ "$1" = absent ] && [ "$n" = 0 ]; } && return 0
    sleep 0.1
  done
  return 1
}
[ "$(red_pixels)" = 0 ] || e2e_fail "a badge before any update"

coproc EMITTER { exec "$emitter" 2>>"$E2E_DIR/emitter.log"; }
E2E_PIDS+=("$EMITTER_PID")
read -r -t 15 line <&"${EMITTER[0]}" && [ "$line" = ready ] || e2e_fail "the emitter did not start"
tell() {
  echo "$1" >&"${EMITTER[1]}"
  read -r -t 10 line <&"${EMITTER[0]}" && [ "$line" = ok ] || e2e_fail "the emitter did not take '$1'"
}

tell "application://xlogo.desktop count=3 count-visible=true"
wait_red present || e2e_fail "no badge after count 3 ($(red_pixels) red pixels)"
shots="${E2E_SHOTS:-$E2E_DIR}"
xwd -root -silent | convert xwd:- -crop "64x24+$left+0" +repage -scale 400% "png:$shots/strip-badge.png"

tell "application://xlogo.desktop count-visible=false"
wait_red absent || e2e_fail "the badge stayed after count-visible false"

tell "application://xlogo.desktop count=120 count-visible=true"
wait_red present || e2e_fail "no badge after count 120"
# The name was free: this program holds it.
dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetNameOwner \
  string:com.canonical.Unity >/dev/null 2>&1 || e2e_fail "com.canonical.Unity has no owner"

echo quit >&"${EMITTER[1]}"
wait_red absent || e2e_fail "the badge stayed after the emitter left the bus"
e2e_alive "$APP_PID" || e2e_fail "the program ended"
echo "ok: badge shown, hidden by count-visible false, cleared when its sender left"
