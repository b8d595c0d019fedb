#!/usr/bin/env bash
# "重新打开砚舟" in the settings window: the program quits, the waiting shell starts the bundle
# again once the old process has gone, and the new instance takes over the lock.
# The controls are found by their accessible names, so the run needs a session bus of its own.
if [ -z "${E2E_SESSION_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session is not installed" >&2; exit 77; }
  E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null || e2e_skip "the accessibility bindings are not installed"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
find_control="$(dirname "$0")/find_control.py"

# Clicks the showing control of the process named by its accessible name; fails when it is missing.
click_control() {
  local pid=$1 name=$2 at
  at=$(/usr/bin/python3 "$find_control" "$pid" "$name" 20) || e2e_fail "no control named \"$name\" is showing"
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
}

e2e_start
old=$APP_PID
e2e_wait_window "砚舟" 30 >/dev/null || e2e_fail "the settings window did not open"
click_control "$old" "偏好设置"
click_control "$old" "重新打开砚舟"
e2e_wait_exit "$old" 10 || e2e_fail "the program did not quit after 重新打开砚舟 was clicked"
[ "$EXIT_STATUS" -eq 0 ] || e2e_fail "the old instance exited with $EXIT_STATUS"

lock="$TABULO_INSTANCE_DIR/tolvane.lock"
new=""
for _ in $(seq 100); do
  pid=$(head -n1 "$lock" 2>/dev/null)
  if [ -n "$pid" ] && [ "$pid" != "$old" ] && kill -0 "$pid" 2>/dev/null; then
    new=$pid
    break
  fi
  sleep 0.1
done
[ -n "$new" ] || e2e_fail "no new instance took the lock"
E2E_PIDS+=("$new")
[ "$(readlink "/proc/$new/exe")" = "$(readlink -f "$APP")" ] || e2e_fail "the new process is not the bundle's executable"
e2e_wait_window "砚舟" 30 >/dev/null || e2e_fail "the new instance opened no settings window"

kill -TERM "$new"
for _ in $(seq 100); do kill -0 "$new" 2>/dev/null || break; sleep 0.1; done
kill -0 "$new" 2>/dev/null && e2e_fail "the new instance did not quit on SIGTERM"
echo "ok: relaunched as $new after $old had gone"
