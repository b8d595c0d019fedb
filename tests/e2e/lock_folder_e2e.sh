#!/usr/bin/env bash
# The single-instance lock lives in a private folder of its own: a planted one in the runtime
# folder sends it to the temporary folder, and with both planted it refuses to start with the
# "砚舟无法启动" dialog instead of running unguarded. Shared folders are never changed.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

export TMPDIR="$E2E_DIR/tmp"
mkdir -m 1777 "$TMPDIR"
chmod 1777 "$XDG_RUNTIME_DIR"
mkdir -m 700 "$E2E_DIR/elsewhere"
ln -s "$E2E_DIR/elsewhere" "$XDG_RUNTIME_DIR/tolvane"

# The runtime folder's entry is a link: the temporary folder is used instead.
e2e_start
e2e_wait_window "砚舟" 30 >/dev/null || e2e_fail "the settings window did not open"
lock="$TMPDIR/tolvane-$(id -u)/tolvane.lock"
[ "$(head -n1 "$lock" 2>/dev/null)" = "$APP_PID" ] || e2e_fail "the lock is not in the temporary folder"
[ -z "$(ls -A "$E2E_DIR/elsewhere")" ] || e2e_fail "something was written through the planted link"
# A second launch finds the same folder and hands over.
e2e_run || e2e_fail "the second launch exited with $?"
e2e_alive "$APP_PID" || e2e_fail "the first instance ended"
kill -TERM "$APP_PID"
e2e_wait_exit "$APP_PID" 10 || e2e_fail "SIGTERM did not end the program"

# Both places planted: no instance runs unguarded.
rm -rf "${TMPDIR:?}/tolvane-$(id -u)"
ln -s "$E2E_DIR/elsewhere" "$TMPDIR/tolvane-$(id -u)"
: >"$APP_LOG"
e2e_start
dialog=$(e2e_wait_window "砚舟无法启动" 10) || e2e_fail "no start-failure dialog"
grep -q "单实例锁不可用" "$APP_LOG" || e2e_fail "the reason was not logged"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key --clearmodifiers Return
e2e_wait_exit "$APP_PID" 10 || e2e_fail "the program did not end after the dialog"
[ "$(stat -c %a "$XDG_RUNTIME_DIR")" = 1777 ] || e2e_fail "the runtime folder was changed"
[ "$(stat -c %a "$TMPDIR")" = 1777 ] || e2e_fail "the temporary folder was changed"
[ ! -e "$TABULO_DATA_DIR/config.json" ] || e2e_fail "config.json was written"
echo "ok: fell back to the temporary folder, refused when both were planted"
