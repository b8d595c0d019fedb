#!/usr/bin/env bash
# With no dock on this desktop, "--hide-dock" saves nothing and says why; hiding saved earlier
# (while a dock ran, or the two nulls an older version stored) is turned off from the settings
# window, and the backup stays. E2E_SHOTS keeps the screenshots.
# The controls are found by their accessible names, so the run needs a session bus of its own.
if [ -z "${E2E_SESSION_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session is not installed" >&2; exit 77; }
  E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null || e2e_skip "the accessibility bindings are not installed"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export TABULO_DOCK=none
find_control="$(dirname "$0")/find_control.py"
shots="${E2E_SHOTS:-$E2E_DIR}"
mkdir -p "$shots" "$TABULO_DATA_DIR"

click_control() {
  local pid=$1 name=$2 at
  at=$(/usr/bin/python3 "$find_control" "$pid" "$name" 20) || e2e_fail "no control named \"$name\" is showing"
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
}

# An empty profile: nothing pinned, so the settings window opens and shows what --hide-dock did.
e2e_start --hide-dock
e2e_wait_window "砚舟" 30 >/dev/null || e2e_fail "the settings window did not open"
click_control "$APP_PID" "偏好设置"
sleep 1
e2e_screenshot "$shots/no-dock-hide.png"
[ -e "$CONFIG" ] && e2e_fail "--hide-dock with no dock saved $(cat "$CONFIG")"
kill -TERM "$APP_PID"
e2e_wait_exit "$APP_PID" 10 || e2e_fail "SIGTERM did not end the program"

# Hiding saved while a dock ran: the switch turns it off although no dock is found now.
printf '{"version": 1, "pinned": [], "dockBackup": {"autohide": null, "autohide-delay": null}, "dockPersistent": true}' >"$CONFIG"
e2e_start
e2e_wait_window "砚舟" 30 >/dev/null || e2e_fail "the settings window did not open"
click_control "$APP_PID" "偏好设置"
click_control "$APP_PID" "恢复原生 Dock"
python3 - "$CONFIG" <<'PY' || e2e_fail "the flag was not turned off: $(cat "$CONFIG")"
import json, sys, time
for _ in range(100):
    prefs = json.load(open(sys.argv[1]))
    if prefs.get("dockPersistent") is False:
        sys.exit(0 if prefs.get("dockBackup") == {"autohide": None, "autohide-delay": None} else 1)
    time.sleep(0.1)
sys.exit(1)
PY
sleep 1
e2e_screenshot "$shots/no-dock-restored.png"
kill -TERM "$APP_PID"
e2e_wait_exit "$APP_PID" 10 || e2e_fail "SIGTERM did not end the program"
[ "$EXIT_STATUS" -eq 0 ] || e2e_fail "exit status $EXIT_STATUS after SIGTERM"
echo "ok: --hide-dock saved nothing without a dock; the saved hiding was turned off, its backup kept"
