#!/usr/bin/env bash
# A session bus that accepts and never answers neither holds the strip back nor keeps SIGTERM
# from ending the program within a second; with no bus variable at all no bus daemon is started
# that outlives the program.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

now_ms() { date +%s%3N; }
sock="$XDG_RUNTIME_DIR/silent-bus"
python3 - "$sock" <<'PY' &
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(64)
held = []
while True:
    held.append(s.accept()[0])  # accepted, never answered
PY
E2E_PIDS+=($!)
for _ in $(seq 50); do [ -S "$sock" ] && break; sleep 0.1; done
[ -S "$sock" ] || e2e_fail "the silent bus did not start"

DBUS_SESSION_BUS_ADDRESS="unix:path=$sock" e2e_start
e2e_wait_window "砚舟" 20 >/dev/null || e2e_fail "no settings window under a silent bus"
grep -q "会话总线没有应答" "$APP_LOG" || e2e_fail "the silent bus was not reported"
t0=$(now_ms)
kill -TERM "$APP_PID"
e2e_wait_exit "$APP_PID" 5 || e2e_fail "SIGTERM did not end the program"
elapsed=$(( $(now_ms) - t0 ))
[ "$elapsed" -le 1200 ] || e2e_fail "SIGTERM took $elapsed ms"

# No bus variable and no bus in the runtime folder: libdbus would start one of its own.
: >"$APP_LOG"
(unset DBUS_SESSION_BUS_ADDRESS; e2e_start; echo "$APP_PID" >"$E2E_DIR/pid")
APP_PID=$(cat "$E2E_DIR/pid")
E2E_PIDS+=("$APP_PID")
e2e_wait_window "砚舟" 20 >/dev/null || e2e_fail "no settings window without a bus"
kill -TERM "$APP_PID"
for _ in $(seq 50); do kill -0 "$APP_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$APP_PID" 2>/dev/null && e2e_fail "SIGTERM did not end the program"
for p in $(pgrep -x dbus-daemon); do
  if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "HOME=$HOME"; then
    kill "$p"
    e2e_fail "a bus daemon was started and left behind (pid $p)"
  fi
done
echo "ok: shown under a silent bus, SIGTERM within $elapsed ms, no daemon left without a bus"
