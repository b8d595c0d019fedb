#!/usr/bin/env bash
# With a StatusNotifierWatcher on the session bus and its host's panel on the top edge, a pinned
# "auto" application gives its strip icon up to its StatusNotifierItem within one 5-second cycle and
# gets it back when the item goes; with the panel on the bottom edge the icon never goes. No XEmbed
# tray runs: trust comes from the watcher and its panel alone.
if [ -z "${E2E_SESSION_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session is not installed" >&2; exit 77; }
  E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
sample="$1/tests/e2e/tray_sample"
panel="$1/tests/e2e/sni_panel"
[ -x "$sample" ] || e2e_fail "no tray sample at $sample"
[ -x "$panel" ] || e2e_fail "no panel at $panel"

e2e_pin_tray_sample "$sample"

# Both helpers read commands on stdin and confirm each with "ok <command>". Bash keeps one coproc
# at a time: the panel talks through two FIFOs.
mkfifo "$E2E_DIR/panel.in" "$E2E_DIR/panel.out"
QT_QPA_PLATFORM=xcb "$panel" top <"$E2E_DIR/panel.in" >"$E2E_DIR/panel.out" 2>>"$E2E_DIR/panel.log" &
E2E_PIDS+=("$!")
exec {panel_in}>"$E2E_DIR/panel.in" {panel_out}<"$E2E_DIR/panel.out"
read -r -t 15 line <&"$panel_out" && [ "$line" = ready ] || e2e_fail "the panel did not start: $(cat "$E2E_DIR/panel.log")"
tell_panel() {
  echo "$1" >&"$panel_in"
  read -r -t 10 REPLY_TEXT <&"$panel_out" && [ "${REPLY_TEXT%% *}" = ok ] || e2e_fail "the panel did not take '$1'"
}

# Qt registers a StatusNotifierItem instead of docking an XEmbed icon when it finds a watcher with a host.
e2e_start_tray_sample "$sample"
# Qt registers its item from a connection of the icon's own, by path.
item_registered() {
  tell_panel items
  [ -n "${REPLY_TEXT#ok items}" ]
}

width() { xwininfo -id "$strip" | awk '/Width:/ {print $2}'; }

e2e_start
strip=$(e2e_wait_window "Tolvane" 15) || e2e_fail "the strip window did not appear"
# One slot, 6 + 29 + 29 points, while the sample shows no item.
e2e_wait_width "$strip" = 64 10 >/dev/null || e2e_fail "strip width $(width), expected 64 for the sample's icon"

e2e_tell_sample show
for i in $(seq 50); do item_registered && break; sleep 0.1; done
item_registered || e2e_fail "the sample registered no StatusNotifierItem (items: ${REPLY_TEXT#ok items})"
# One 5-second cycle, plus room for a machine under load.
took=$(e2e_wait_width "$strip" ! 64 9) || e2e_fail "the strip icon stayed while the item showed on the top panel"
echo "icon yielded after ${took}s"
e2e_tell_sample hide
took=$(e2e_wait_width "$strip" = 64 9) || e2e_fail "the strip icon did not come back when the item went"
echo "icon back after ${took}s"

# The panel on the bottom edge: the item is shown, but not in the top band, so nothing yields.
tell_panel bottom
e2e_tell_sample show
for i in $(seq 50); do item_registered && break; sleep 0.1; done
item_registered || e2e_fail "the sample registered no StatusNotifierItem again"
for i in $(seq 110); do
  [ "$(width)" = 64 ] || e2e_fail "the strip icon went although the host's panel is at the bottom"
  sleep 0.1
done

# Back on top, the item (still registered) takes the icon's place again.
tell_panel top
e2e_wait_width "$strip" ! 64 9 >/dev/null || e2e_fail "the strip icon stayed when the panel came back to the top"
e2e_alive "$APP_PID" || e2e_fail "the program ended"
echo "ok: yields to a StatusNotifierItem on a top panel, keeps its icon for a bottom one"
