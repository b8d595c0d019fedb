#!/usr/bin/env bash
# "在文件管理器中显示" on a strip icon: with a file manager on the session bus it is asked to show the
# application's entry and no folder opens; with none, the entry's folder opens through the desktop's
# default handler instead.
if [ -z "${E2E_SESSION_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session is not installed" >&2; exit 77; }
  E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || e2e_skip "python3-gi is not installed"

e2e_desktop_entry reveal-sample.desktop 样例 xlogo
cat >"$CONFIG" <<JSON
{"version": 1, "pinned": [{"id": "reveal-sample.desktop", "name": "样例", "path": "$ENTRY_PATH", "policy": "always"}],
 "maxIcons": 5, "centered": false, "showRunning": false, "autoDedup": true, "dockPersistent": false}
JSON
# The default handler for folders, as the toolkit finds it: it writes down what it was asked to open.
mkdir -p "$E2E_DIR/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$E2E_DIR/opened" >"$E2E_DIR/bin/xdg-open"
chmod +x "$E2E_DIR/bin/xdg-open"
export PATH="$E2E_DIR/bin:$PATH"

reveal() {
  local strip
  strip=$(e2e_wait_window Tolvane 15) || e2e_fail "the strip window did not appear"
  eval "$(xdotool getwindowgeometry --shell "$strip")"
  xdotool mousemove "$((X + 20))" "$((Y + 12))" click 3
  sleep 0.7
  # The last entry of the icon's menu.
  xdotool key Up key Return
}

# A file manager on the bus: it is asked, and answers.
/usr/bin/python3 - "$E2E_DIR/shown" <<'PY' >"$E2E_DIR/manager.out" 2>&1 &
import sys
from gi.repository import Gio, GLib
node = Gio.DBusNodeInfo.new_for_xml('<node><interface name="org.freedesktop.FileManager1"><method name="ShowItems">'
                                    '<arg type="as" direction="in"/><arg type="s" direction="in"/></method></interface></node>')
def called(connection, sender, path, interface, method, parameters, invocation):
    with open(sys.argv[1], "a") as out:
        out.write(method + " " + " ".join(parameters.unpack()[0]) + "\n")
    invocation.return_value(None)
def acquired(connection, name):
    connection.register_object("/org/freedesktop/FileManager1", node.interfaces[0], called, None, None)
def owned(connection, name):
    print("ready", flush=True)
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1", Gio.BusNameOwnerFlags.NONE, acquired, owned, None)
GLib.MainLoop().run()
PY
manager=$!
E2E_PIDS+=("$manager")
for _ in $(seq 100); do grep -q ready "$E2E_DIR/manager.out" 2>/dev/null && break; sleep 0.1; done
grep -q ready "$E2E_DIR/manager.out" || e2e_fail "the file manager stand-in did not start: $(cat "$E2E_DIR/manager.out")"

e2e_start
reveal
for _ in $(seq 50); do [ -s "$E2E_DIR/shown" ] && break; sleep 0.1; done
[ "$(cat "$E2E_DIR/shown" 2>/dev/null)" = "ShowItems file://$ENTRY_PATH" ] || e2e_fail "the file manager was not asked to show the entry: $(cat "$E2E_DIR/shown" 2>/dev/null)"
sleep 1
[ ! -s "$E2E_DIR/opened" ] || e2e_fail "a folder opened although the file manager showed the entry: $(cat "$E2E_DIR/opened")"

# No file manager: the folder opens.
kill "$manager"
wait "$manager" 2>/dev/null
reveal
for _ in $(seq 50); do [ -s "$E2E_DIR/opened" ] && break; sleep 0.1; done
folder=$(dirname "$ENTRY_PATH")
grep -qx "file://$folder\|$folder" "$E2E_DIR/opened" || e2e_fail "the entry's folder did not open: $(cat "$E2E_DIR/opened" 2>/dev/null)"
[ "$(wc -l <"$E2E_DIR/shown")" = 1 ] || e2e_fail "the gone file manager was asked again"
e2e_alive "$APP_PID" || e2e_fail "the program ended"
echo "ok: the file manager shows the entry; without one its folder opens"
