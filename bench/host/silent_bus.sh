#!/usr/bin/env bash
# Times launch to the settings window on an empty profile with a session bus that accepts and
# never answers, with one that authenticates and never answers Hello ("half-open"), against no
# bus at all, and SIGTERM to exit under the silent bus.
# Usage: bench/host/silent_bus.sh [BUILD_DIR] [RUNS]
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
source "$root/tests/e2e/lib.sh"
e2e_init "$build"

now_ms() { date +%s%3N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
sock="$XDG_RUNTIME_DIR/silent-bus"
python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(64); held = []
while True: held.append(s.accept()[0])' "$sock" &
E2E_PIDS+=($!)
for _ in $(seq 50); do [ -S "$sock" ] && break; sleep 0.1; done
half="$XDG_RUNTIME_DIR/half-open-bus"
python3 -c '
import socket, sys, threading
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(64)
def serve(c):
    got = b""
    while True:
        data = c.recv(4096)
        if not data: return
        got += data
        while b"\r\n" in got:
            line, got = got.split(b"\r\n", 1)
            line = line.lstrip(b"\0")
            if line.startswith(b"AUTH"): c.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
            elif line.startswith(b"NEGOTIATE_UNIX_FD"): c.sendall(b"AGREE_UNIX_FD\r\n")
            elif line.startswith(b"BEGIN"):
                while c.recv(4096): pass
                return
while True: threading.Thread(target=serve, args=(s.accept()[0],), daemon=True).start()' "$half" &
E2E_PIDS+=($!)
for _ in $(seq 50); do [ -S "$half" ] && break; sleep 0.1; done

silent=() halfopen=() none=() term=()
for i in $(seq "$runs"); do
  for mode in silent halfopen none; do
    rm -rf "$TABULO_DATA_DIR"
    t0=$(now_ms)
    if [ "$mode" = silent ]; then
      DBUS_SESSION_BUS_ADDRESS="unix:path=$sock" e2e_start
    elif [ "$mode" = halfopen ]; then
      DBUS_SESSION_BUS_ADDRESS="unix:path=$half" e2e_start
    else
      DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/none" e2e_start
    fi
    e2e_wait_window "砚舟" 30 >/dev/null || e2e_fail "no settings window ($mode)"
    t=$(( $(now_ms) - t0 ))
    t0=$(now_ms)
    kill -TERM "$APP_PID"
    e2e_wait_exit "$APP_PID" 10 || e2e_fail "did not quit ($mode)"
    case $mode in
      silent) silent+=("$t"); term+=($(( $(now_ms) - t0 ))) ;;
      halfopen) halfopen+=("$t") ;;
      none) none+=("$t") ;;
    esac
  done
done
printf 'launch to settings window, silent bus (ms): %s  median %s\n' "${silent[*]}" "$(printf '%s\n' "${silent[@]}" | median)"
printf 'launch to settings window, bus silent after authenticating (ms): %s  median %s\n' "${halfopen[*]}" "$(printf '%s\n' "${halfopen[@]}" | median)"
printf 'launch to settings window, no bus (ms): %s  median %s\n' "${none[*]}" "$(printf '%s\n' "${none[@]}" | median)"
printf 'SIGTERM to exit, silent bus (ms): %s  median %s\n' "${term[*]}" "$(printf '%s\n' "${term[@]}" | median)"
