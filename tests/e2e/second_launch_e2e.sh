#!/usr/bin/env bash
# A second launch hands over to the running instance and exits 0 at once, touching nothing:
# its "--hide-dock" has no effect, and the running instance opens its settings window, whatever
# runtime folder either launch was given.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

mkdir -p "$TABULO_DATA_DIR"
printf '%s' '{"version":1,"pinned":[{"id":"","name":"xlogo","path":"/usr/bin/xlogo","policy":"auto"}]}' >"$CONFIG"
cp "$CONFIG" "$E2E_DIR/config.before"

e2e_start
first=$APP_PID
sleep 2
e2e_alive "$first" || e2e_fail "the first instance ended"
e2e_wait_window "砚舟" 1 >/dev/null && e2e_fail "the settings window opened although an app is pinned"

start=$(date +%s)
# From a shell without the desktop's runtime folder: the lock is the user's, not the variable's.
(unset XDG_RUNTIME_DIR && e2e_run --hide-dock)
status=$?
[ "$status" -eq 0 ] || e2e_fail "second launch exited with $status"
[ $(( $(date +%s) - start )) -le 5 ] || e2e_fail "second launch took too long"

e2e_wait_window "砚舟" 10 >/dev/null || e2e_fail "the running instance did not open its settings window"
e2e_alive "$first" || e2e_fail "the first instance ended"
cmp -s "$CONFIG" "$E2E_DIR/config.before" || e2e_fail "config.json changed"
[ -e "$HOME/Library/Preferences/com.apple.dock.plist" ] && e2e_fail "the Dock preferences were touched"

kill -INT "$first"
e2e_wait_exit "$first" 10 || e2e_fail "SIGINT did not end the program"
[ "$EXIT_STATUS" -eq 0 ] || e2e_fail "exit status $EXIT_STATUS after SIGINT"
echo "ok: second launch yielded, settings window opened, nothing touched"
