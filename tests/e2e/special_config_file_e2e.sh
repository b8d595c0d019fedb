#!/usr/bin/env bash
# A FIFO, or a link to an endless device, in place of config.json neither hangs the start nor
# exhausts memory: the "砚舟无法启动" dialog appears within 5 s and the path stays as it was.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

mkdir -p "$TABULO_DATA_DIR"

# Sets DIALOG to the dialog's window id once it shows; fails when it takes more than 5 s. A cold
# start on a loaded machine may be slow for reasons of its own, so a slow first run is retried.
refused_dialog() { # what
  local what=$1 attempt began dialog ms
  for attempt in 1 2; do
    : >"$APP_LOG"
    began=$(date +%s%N)
    e2e_start
    dialog=$(e2e_wait_window "砚舟无法启动" 30) || e2e_fail "$what: no start-failure dialog"
    ms=$(( ($(date +%s%N) - began) / 1000000 ))
    echo "$what: dialog after $ms ms"
    [ "$ms" -le 5000 ] && { DIALOG=$dialog; return 0; }
    kill -TERM "$APP_PID"
    e2e_wait_exit "$APP_PID" 10
  done
  e2e_fail "$what: the dialog took more than 5 s twice"
}

check_refused() { # what expected-log-text
  local what=$1 text=$2 rss
  refused_dialog "$what"
  grep -q "$text" "$APP_LOG" || e2e_fail "$what: the reason was not logged"
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$APP_PID/status")
  [ "${rss:-0}" -lt 400000 ] || e2e_fail "$what: $rss kB resident while the dialog shows"
  xdotool windowfocus --sync "$DIALOG" 2>/dev/null || true
  xdotool key --clearmodifiers Return
  if ! e2e_wait_exit "$APP_PID" 10; then
    kill -TERM "$APP_PID"
    e2e_wait_exit "$APP_PID" 10 || e2e_fail "$what: the program did not end after the dialog"
  fi
  [ "$EXIT_STATUS" -eq 0 ] || e2e_fail "$what: exit status $EXIT_STATUS"
}

mkfifo "$CONFIG"
check_refused "FIFO" "config.json 不是普通文件"
[ -p "$CONFIG" ] || e2e_fail "the FIFO was replaced"
rm "$CONFIG"

ln -s /dev/zero "$CONFIG"
check_refused "link to /dev/zero" "config.json 不是普通文件"
[ "$(readlink "$CONFIG")" = /dev/zero ] || e2e_fail "the link was replaced"
[ "$(ls -A "$TABULO_DATA_DIR")" = "config.json" ] || e2e_fail "files were added next to config.json"
echo "ok: both refused with the start-failure dialog, paths unchanged"
