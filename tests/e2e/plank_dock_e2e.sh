#!/usr/bin/env bash
# With a real Plank on the settings keyfile: "--hide-dock" moves Plank off the screen and keeps
# it there against a hand change; writing the saved backup back (what restoring sends) brings
# the window and the keyfile back, absent keys absent again; import gives Plank's launchers.
if [ -z "${E2E_IN_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || exit 77
  E2E_IN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
command -v plank >/dev/null || e2e_skip "plank is not installed"
command -v gsettings >/dev/null || e2e_skip "gsettings is not installed"
command -v python3 >/dev/null || e2e_skip "python3 is not installed"
unset TABULO_DOCK # found by the running Plank
export GSETTINGS_BACKEND=keyfile
LIBRARY="$1/Tolvane.app/Contents/Frameworks/TabuloNative.dylib"
KEYFILE="$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
DOCK=net.launchpad.plank.dock.settings:/net/launchpad/plank/docks/dock1/

mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME/plank/dock1/launchers" "$(dirname "$KEYFILE")" "$TABULO_DATA_DIR"
for app in editor files; do
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=true\n' "${app^}" >"$XDG_DATA_HOME/applications/$app.desktop"
  printf '[PlankDockItemPreferences]\nLauncher=file://%s\n' "$XDG_DATA_HOME/applications/$app.desktop" \
    >"$XDG_CONFIG_HOME/plank/dock1/launchers/$app.dockitem"
done
# The user's Plank: always shown, no unhide delay of their own.
printf "[net/launchpad/plank/docks/dock1]\nhide-mode='none'\ndock-items=['files.dockitem', 'editor.dockitem']\n" >"$KEYFILE"
printf '{\n  "version": 1,\n  "pinned": [\n    {\n      "id": "",\n      "name": "Shell",\n      "path": "/bin/sh",\n      "policy": "auto"\n    }\n  ]\n}' >"$CONFIG"

# The keyfile's dock1 group as sorted lines, so formatting and other groups do not matter.
dock_keys() { awk '/^\[/{g=($0=="[net/launchpad/plank/docks/dock1]")} g && /=/' "$KEYFILE" | grep -v '^dock-items=' | sort; }
plank_y() {
  local w
  for w in $(xdotool search --classname plank 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q "Map State: IsViewable" || continue
    xwininfo -id "$w" | awk '/Absolute upper-left Y/{print $4}'
    return 0
  done
  return 1
}
keys_are() { [ "$(dock_keys)" = "$1" ]; }
keys_are_not() { [ "$(dock_keys)" != "$1" ]; }
plank_hidden() { [ "$(plank_y)" -ge 899 ]; }
plank_at() { [ "$(plank_y)" = "$1" ]; }
wait_for() { # SECONDS COMMAND... (run again until it succeeds)
  local seconds=$1 i
  shift
  for i in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
call() { # COMMAND ARGS-JSON: the library's response
  python3 - "$LIBRARY" "$1" "$2" <<'PY'
import ctypes, json, sys
lib = ctypes.CDLL(sys.argv[1])
lib.tabulo_call.restype = ctypes.c_void_p
lib.tabulo_call.argtypes = [ctypes.c_char_p]
lib.tabulo_free.argtypes = [ctypes.c_void_p]
request = json.dumps({"command": sys.argv[2], "args": json.loads(sys.argv[3])})
response = lib.tabulo_call(request.encode())
print(ctypes.string_at(response).decode())
lib.tabulo_free(response)
PY
}

before=$(dock_keys)
plank >"$E2E_DIR/plank.log" 2>&1 &
E2E_PIDS+=($!)
wait_for 20 plank_y >/dev/null || e2e_fail "Plank did not show its window"
# Plank maps its window below the screen and then slides it in.
plank_shown() { [ "$(plank_y)" -lt 890 ]; }
wait_for 10 plank_shown || e2e_fail "Plank starts off the screen (y $(plank_y))"
shown_y=$(plank_y)

e2e_start --hide-dock
hidden_keys=$'hide-mode=\'auto\'\nunhide-delay=2147483647'
wait_for 15 keys_are "$hidden_keys" || { dock_keys >&2; e2e_fail "the keyfile does not hold the hidden values"; }
wait_for 10 plank_hidden || e2e_fail "Plank's window stayed on the screen (y $(plank_y))"
backup=$(python3 -c 'import json,sys; print(json.dumps(json.load(open(sys.argv[1]))["dockBackup"]))' "$CONFIG") \
  || e2e_fail "config.json holds no backup"
[ "$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["dockPersistent"])' "$CONFIG")" = True ] \
  || e2e_fail "config.json does not keep the Dock hidden"
e2e_screenshot "$E2E_DIR/plank-hidden.png"

# A hand change is put back by the keeper (every 5 s).
gsettings set "$DOCK" hide-mode none
wait_for 3 keys_are_not "$hidden_keys" || e2e_fail "the hand change did not reach the keyfile"
wait_for 7 keys_are "$hidden_keys" || { dock_keys >&2; e2e_fail "the hand change was not put back within 5 s"; }
wait_for 10 plank_hidden || e2e_fail "Plank's window did not hide again"

kill -TERM "$APP_PID"
e2e_wait_exit "$APP_PID" 10 || e2e_fail "SIGTERM did not end the program"
[ "$(dock_keys)" = "$hidden_keys" ] || e2e_fail "quitting restored Plank"

# Restoring writes the backup back: Plank returns and the absent delay is absent again.
response=$(call dockWrite "$backup")
[[ "$response" == *'"ok":true'* ]] || e2e_fail "restoring failed: $response"
[ "$(dock_keys)" = "$before" ] || { dock_keys >&2; e2e_fail "the keyfile is not back to what it held"; }
wait_for 10 plank_at "$shown_y" || e2e_fail "Plank's window did not come back (y $(plank_y))"

imported=$(call import '{}')
expected="[{\"id\":\"files.desktop\",\"name\":\"Files\",\"path\":\"${XDG_DATA_HOME//\//\\/}\\/applications\\/files.desktop\",\"policy\":\"auto\"},{\"id\":\"editor.desktop\",\"name\":\"Editor\",\"path\":\"${XDG_DATA_HOME//\//\\/}\\/applications\\/editor.desktop\",\"policy\":\"auto\"}]"
[[ "$imported" == *"\"apps\":$expected"* ]] || e2e_fail "import gave $imported"
echo "ok: Plank hidden and kept hidden, restored exactly, launchers imported in order"
