#!/usr/bin/env bash
# A malformed config.json stops the start with the "砚舟无法启动" dialog; the file stays as it was.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

mkdir -p "$TABULO_DATA_DIR"
printf '{"version": 1, "pinned": [' >"$CONFIG"
cp "$CONFIG" "$E2E_DIR/config.before"

e2e_start
dialog=$(e2e_wait_window "砚舟无法启动" 30) || e2e_fail "no start-failure dialog"
e2e_screenshot "$E2E_DIR/start-failure.png"
grep -q "配置文件无法读取，原文件已保留：" "$APP_LOG" || e2e_fail "the error was not logged"

# Dismissing the dialog is what ends the program: nothing else is sent to it.
xdotool windowfocus --sync "$dialog" || e2e_fail "the dialog could not take the keyboard focus"
xdotool key --clearmodifiers Return
e2e_wait_exit "$APP_PID" 10 || e2e_fail "the program did not end when its dialog was dismissed"
[ "$EXIT_STATUS" -eq 0 ] || e2e_fail "exit status $EXIT_STATUS"
cmp -s "$CONFIG" "$E2E_DIR/config.before" || e2e_fail "config.json changed"
[ "$(ls -A "$TABULO_DATA_DIR")" = "config.json" ] || e2e_fail "files were added next to config.json"
echo "ok: start-failure dialog shown, file byte-identical"
