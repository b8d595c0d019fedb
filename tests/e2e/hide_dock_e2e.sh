#!/usr/bin/env bash
# "--hide-dock" saves the Dock's own values as the backup with the persistent flag, and the keeper
# writes the hidden state to the Dock's preferences. With no Dock running here the restart fails:
# that is reported once, not at every keeper cycle, and the preferences stay as saved.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
command -v plistutil >/dev/null || e2e_skip "plistutil is not installed"

DOCK_PLIST="$HOME/Library/Preferences/com.apple.dock.plist"
mkdir -p "$(dirname "$DOCK_PLIST")" "$TABULO_DATA_DIR"
# The user's Dock: shown, no delay of its own, one more key that must survive.
cat >"$DOCK_PLIST" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>autohide</key>
	<false/>
	<key>tilesize</key>
	<integer>48</integer>
</dict>
</plist>
PLIST
# One pinned app, so the settings window stays closed until something is reported.
printf '{\n  "version": 1,\n  "pinned": [\n    {\n      "id": "",\n      "name": "Shell",\n      "path": "/bin/sh",\n      "policy": "auto"\n    }\n  ]\n}' >"$CONFIG"

e2e_start --hide-dock

expected='{
  "version": 1,
  "pinned": [
    {
      "id": "",
      "name": "Shell",
      "path": "/bin/sh",
      "policy": "auto"
    }
  ],
  "hasUndo": false,
  "maxIcons": 5,
  "centered": false,
  "showRunning": true,
  "autoDedup": true,
  "dockBackup": {
    "autohide": false,
    "autohide-delay": null
  },
  "dockPersistent": true
}'
for i in $(seq 150); do
  [ "$(cat "$CONFIG")" = "$expected" ] && break
  sleep 0.1
done
[ "$(cat "$CONFIG")" = "$expected" ] || { cat "$CONFIG" >&2; e2e_fail "config.json does not hold the backup and the flag"; }
cp "$CONFIG" "$E2E_DIR/config.saved"

dock_xml() { plistutil -i "$DOCK_PLIST" -f xml 2>/dev/null || plistutil -i "$DOCK_PLIST" 2>/dev/null; }
hidden() {
  local xml
  xml=$(dock_xml | tr -d ' \t\n')
  [[ "$xml" == *"<key>autohide</key><true/>"* && "$xml" == *"<key>autohide-delay</key><real>315360000"* ]]
}
for i in $(seq 100); do
  hidden && break
  sleep 0.1
done
hidden || { dock_xml >&2; e2e_fail "the Dock preferences do not hold the hidden state"; }
dock_xml | tr -d ' \t\n' | grep -q "<key>tilesize</key><integer>48</integer>" || e2e_fail "another Dock key was lost"

# The failed restart opens the settings window with the banner.
settings=$(e2e_wait_window "砚舟" 15) || e2e_fail "the failed Dock restart was not reported"
e2e_screenshot "$E2E_DIR/dock-error.png"
# Close it as a window manager would (WM_DELETE_WINDOW): the program orders it out itself, so a
# repeated report would show it again.
command -v python3 >/dev/null || e2e_skip "python3 is not installed"
python3 - "$settings" <<'PY' || e2e_fail "could not ask the settings window to close"
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
w = int(sys.argv[1], 0)
e = Event()
e.xclient.type = 33  # ClientMessage
e.xclient.window = w
e.xclient.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.xclient.format = 32
e.xclient.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
e.xclient.l[1] = 0  # CurrentTime
x.XSendEvent(d, w, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
PY
for i in $(seq 50); do
  xwininfo -id "$settings" 2>/dev/null | grep -q "Map State: IsViewable" || break
  sleep 0.1
done
xwininfo -id "$settings" 2>/dev/null | grep -q "Map State: IsViewable" && e2e_fail "the settings window did not close"

# Two more keeper cycles (5 s each): the Dock is hidden now, so nothing is rewritten and the
# window is not opened again by a repeated error.
sleep 11
e2e_alive "$APP_PID" || e2e_fail "the program ended"
if xwininfo -id "$settings" 2>/dev/null | grep -q "Map State: IsViewable"; then
  e2e_fail "the error was reported again"
fi
cmp -s "$CONFIG" "$E2E_DIR/config.saved" || e2e_fail "config.json changed after hiding"
hidden || e2e_fail "the hidden state was lost"

kill -TERM "$APP_PID"
e2e_wait_exit "$APP_PID" 10 || e2e_fail "SIGTERM did not end the program"
cmp -s "$CONFIG" "$E2E_DIR/config.saved" || e2e_fail "quitting changed config.json"
hidden || e2e_fail "quitting restored the Dock"
echo "ok: backup and flag saved, Dock preferences hidden, restart failure reported once"
