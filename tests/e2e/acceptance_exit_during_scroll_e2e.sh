#!/usr/bin/env bash
# The acceptance run told to quit while the strip's scroll animation runs: the program ends
# cleanly about two seconds after start and leaves nothing but "pid".
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

# Eight pinned entries, more than the strip shows, so that scrolling animates.
mkdir -p "$TABULO_DATA_DIR"
pinned=""
for i in 1 2 3 4 5 6 7 8; do
  pinned+="${pinned:+,}{\"id\": \"org.example.App$i\", \"name\": \"App$i\", \"path\": \"/bin/sh\", \"policy\": \"always\"}"
done
printf '{"version": 1, "pinned": [%s], "maxIcons": 5}' "$pinned" >"$CONFIG"

export TABULO_QA_DIR="$E2E_DIR/qa" TABULO_QA_EXIT_DURING_SCROLL=1
started=$(date +%s%N)
e2e_start
e2e_wait_exit "$APP_PID" 30 || e2e_fail "the program did not quit during the scroll"
took=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$EXIT_STATUS" -eq 0 ] || e2e_fail "exit status $EXIT_STATUS"
[ "$(ls -A "$TABULO_QA_DIR")" = pid ] || { ls -la "$TABULO_QA_DIR" >&2; e2e_fail "the directory holds more than pid"; }
[ "$(cat "$TABULO_QA_DIR/pid")" = "$APP_PID" ] || e2e_fail "pid does not hold the process id"
[ "$(stat -c %a "$TABULO_QA_DIR")" = 700 ] || e2e_fail "the directory is not private"
[ "$(stat -c %a "$TABULO_QA_DIR/pid")" = 600 ] || e2e_fail "pid is not private"
grep -qi "segmentation\|abort\|terminate called" "$APP_LOG" && e2e_fail "the program crashed on the way out"
echo "ok: quit during the scroll after ${took} ms, only pid left"
