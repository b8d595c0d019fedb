#!/usr/bin/env bash
# An empty profile starts, opens its settings window, writes no preferences and quits on SIGTERM.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

e2e_start
settings=$(e2e_wait_window "砚舟" 30) || e2e_fail "the settings window did not open on a first start"
e2e_alive "$APP_PID" || e2e_fail "the program ended"
[ -e "$CONFIG" ] && e2e_fail "starting wrote $CONFIG"
e2e_screenshot "$E2E_DIR/first-start.png"

kill -TERM "$APP_PID"
e2e_wait_exit "$APP_PID" 10 || e2e_fail "SIGTERM did not end the program"
[ "$EXIT_STATUS" -eq 0 ] || e2e_fail "exit status $EXIT_STATUS after SIGTERM"
[ -e "$CONFIG" ] && e2e_fail "quitting wrote $CONFIG"
echo "ok: settings window $settings, no config.json, clean SIGTERM"
