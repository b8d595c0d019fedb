#!/usr/bin/env bash
# "--hide-dock" saves the Dock's own values as the backup with the persistent flag, and the keeper
# writes the hidden state to the Dock's preferences. With no Dock running here there is nothing to
# restart, which is no failure, and the preferences stay as saved.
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
  "dockPersistent": true,
  "stripShortcut": "CommandOrControl+Alt+,"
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

# No Dock runs here, so there is nothing to restart: the keeper succeeds and reports nothing.
# Two more keeper cycles (5 s each): the Dock is hidden now, so nothing is rewritten.
sleep 11
e2e_alive "$APP_PID" || e2e_fail "the program ended"
settings=$(e2e_wait_window "砚舟" 1) && e2e_fail "a Dock error was reported although nothing failed"
cmp -s "$CONFIG" "$E2E_DIR/config.saved" || e2e_fail "config.json changed after hiding"
hidden || e2e_fail "the hidden state was lost"

kill -TERM "$APP_PID"
e2e_wait_exit "$APP_PID" 10 || e2e_fail "SIGTERM did not end the program"
cmp -s "$CONFIG" "$E2E_DIR/config.saved" || e2e_fail "quitting changed config.json"
hidden || e2e_fail "quitting restored the Dock"
echo "ok: backup and flag saved, Dock preferences hidden, nothing reported"
