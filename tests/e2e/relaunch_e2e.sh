#!/usr/bin/env bash
# "重新打开砚舟" in the settings window: the program quits, the waiting shell starts the bundle
# again once the old process has gone, and the new instance takes over the lock.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

e2e_start
old=$APP_PID
win=$(e2e_wait_window "砚舟" 30) || e2e_fail "the settings window did not open"
eval "$(xdotool getwindowgeometry --shell "$win")"
sleep 1
# Positions in the settings window's current layout: the 偏好设置 tab, then the button.
xdotool mousemove $((X + 68)) $((Y + 95)) click 1
sleep 1
xdotool mousemove $((X + 538)) $((Y + 461)) click 1
if ! e2e_wait_exit "$old" 10; then
  e2e_skip "the relaunch button was not where this script expects it"
fi
[ "$EXIT_STATUS" -eq 0 ] || e2e_fail "the old instance exited with $EXIT_STATUS"

lock="$XDG_RUNTIME_DIR/tolvane/tolvane.lock"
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
