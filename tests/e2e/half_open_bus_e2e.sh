#!/usr/bin/env bash
# A session bus that authenticates, agrees to pass descriptors and then never answers Hello: a
# client's first connection waits 25 s there. The strip still shows within 5 s, the stall is
# reported, and SIGTERM ends the program.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"

now_ms() { date +%s%3N; }
sock="$XDG_RUNTIME_DIR/half-open-bus"
python3 - "$sock" <<'PY' &
import socket, sys, threading
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(64)

def serve(c):
    got = b""
    while True:
        data = c.recv(4096)
        if not data:
            return
        got += data
        while b"\r\n" in got:
            line, got = got.split(b"\r\n", 1)
            line = line.lstrip(b"\0")
            if line.startswith(b"AUTH"):
                c.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
            elif line.startswith(b"NEGOTIATE_UNIX_FD"):
                c.sendall(b"AGREE_UNIX_FD\r\n")
            elif line.startswith(b"BEGIN"):
                # Hello follows; it is read and never answered.
                while c.recv(4096):
                    pass
                return

while True:
    threading.Thread(target=serve, args=(s.accept()[0],), daemon=True).start()
PY
E2E_PIDS+=($!)
for _ in $(seq 50); do [ -S "$sock" ] && break; sleep 0.1; done
[ -S "$sock" ] || e2e_fail "the half-open bus did not start"

t0=$(now_ms)
DBUS_SESSION_BUS_ADDRESS="unix:path=$sock" e2e_start
e2e_wait_window "Tolvane" 5 >/dev/null || e2e_fail "the strip did not show within 5 s under a bus that never answers Hello"
shown=$(( $(now_ms) - t0 ))
grep -q "会话总线没有应答" "$APP_LOG" || e2e_fail "the stalled bus was not reported"
t0=$(now_ms)
kill -TERM "$APP_PID"
e2e_wait_exit "$APP_PID" 5 || e2e_fail "SIGTERM did not end the program"
elapsed=$(( $(now_ms) - t0 ))
[ "$elapsed" -le 1200 ] || e2e_fail "SIGTERM took $elapsed ms"
echo "ok: strip shown after $shown ms under a bus that never answers Hello, SIGTERM within $elapsed ms"
