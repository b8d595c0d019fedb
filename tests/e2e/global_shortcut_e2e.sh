#!/usr/bin/env bash
# Ctrl+Alt+Space, pressed with no window of ours focused, opens the all-applications menu.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

mkdir -p "$TABULO_DATA_DIR"
printf '%s' '{"version":1,"pinned":[{"id":"","name":"xlogo","path":"/usr/bin/xlogo","policy":"always"}]}' >"$CONFIG"
e2e_start
sleep 3
e2e_alive "$APP_PID" || e2e_fail "the program ended"
before=$(xdotool search --onlyvisible --name '' 2>/dev/null | sort)

for lock in "" "Num_Lock"; do
  [ -n "$lock" ] && xdotool key "$lock"
  xdotool key ctrl+alt+space
  opened=""
  for _ in $(seq 30); do
    opened=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name '' 2>/dev/null | sort))
    [ -n "$opened" ] && break
    sleep 0.1
  done
  [ -n "$opened" ] || e2e_fail "Ctrl+Alt+Space${lock:+ with $lock on} opened no menu"
  xdotool key Escape
  closed=""
  for _ in $(seq 30); do
    [ -z "$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name '' 2>/dev/null | sort))" ] && closed=1 && break
    sleep 0.1
  done
  [ -n "$closed" ] || e2e_fail "the menu did not close on Escape"
done
xset q | grep -q "Num Lock: *on" || e2e_fail "Num Lock was not switched on"

kill -TERM "$APP_PID"
e2e_wait_exit "$APP_PID" 10 || e2e_fail "SIGTERM did not end the program"
[ "$EXIT_STATUS" -eq 0 ] || e2e_fail "exit status $EXIT_STATUS"
echo "ok: the global shortcut opened the menu, also with Num Lock on"
