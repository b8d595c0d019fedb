#!/usr/bin/env bash
# The single-instance lock has one place per user. A planted link or a folder others may enter
# there refuses the start with the "砚舟无法启动" dialog: no second lock elsewhere, which would let
# a launch from another environment run beside this one. Shared folders are never changed.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

export TMPDIR="$E2E_DIR/tmp"
mkdir -m 1777 "$TMPDIR"
mkdir -m 700 "$E2E_DIR/elsewhere"

for planted in link open; do
  rm -rf "${TABULO_INSTANCE_DIR:?}"
  if [ "$planted" = link ]; then
    ln -s "$E2E_DIR/elsewhere" "$TABULO_INSTANCE_DIR"
  else
    mkdir -m 755 "$TABULO_INSTANCE_DIR"
  fi
  : >"$APP_LOG"
  e2e_start
  dialog=$(e2e_wait_window "砚舟无法启动" 10) || e2e_fail "$planted: no start-failure dialog"
  grep -q "单实例锁不可用" "$APP_LOG" || e2e_fail "$planted: the reason was not logged"
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key --clearmodifiers Return
  e2e_wait_exit "$APP_PID" 10 || e2e_fail "$planted: the program did not end after the dialog"
  [ -z "$(ls -A "$E2E_DIR/elsewhere")" ] || e2e_fail "$planted: something was written through the planted link"
  [ -z "$(ls -A "$TMPDIR")" ] || e2e_fail "$planted: a second lock was taken in the temporary folder"
  [ "$(stat -c %a "$E2E_DIR")" = 700 ] || e2e_fail "$planted: the folder holding the lock folder was changed"
  [ ! -e "$TABULO_DATA_DIR/config.json" ] || e2e_fail "$planted: config.json was written"
done
echo "ok: refused with a planted link and with a folder others may enter"
