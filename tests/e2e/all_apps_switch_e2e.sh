#!/usr/bin/env bash
# "--all-apps" given to a second launch opens the running instance's all-applications menu (what
# a compositor's own key binding runs where no global key can be grabbed), not its settings window.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

mkdir -p "$TABULO_DATA_DIR"
printf '%s' '{"version":1,"pinned":[{"id":"","name":"xlogo","path":"/usr/bin/xlogo","policy":"always"}]}' >"$CONFIG"
e2e_start
first=$APP_PID
sleep 3
e2e_alive "$first" || e2e_fail "the program ended"
before=$(xdotool search --onlyvisible --name '' 2>/dev/null | sort)

e2e_run --all-apps
status=$?
[ "$status" -eq 0 ] || e2e_fail "second launch exited with $status"
opened=""
for _ in $(seq 50); do
  opened=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name '' 2>/dev/null | sort))
  [ -n "$opened" ] && break
  sleep 0.1
done
[ -n "$opened" ] || e2e_fail "--all-apps opened no menu"
e2e_wait_window "砚舟" 1 >/dev/null && e2e_fail "--all-apps opened the settings window instead of the menu"
xdotool key Escape
closed=""
for _ in $(seq 30); do
  [ -z "$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name '' 2>/dev/null | sort))" ] && closed=1 && break
  sleep 0.1
done
[ -n "$closed" ] || e2e_fail "the menu did not close on Escape"
e2e_alive "$first" || e2e_fail "the first instance ended"

kill -TERM "$first"
e2e_wait_exit "$first" 10 || e2e_fail "SIGTERM did not end the program"
[ "$EXIT_STATUS" -eq 0 ] || e2e_fail "exit status $EXIT_STATUS"
echo "ok: --all-apps opened the running instance's menu"
