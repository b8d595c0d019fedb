#!/usr/bin/env bash
# The strip's shortcut is the one the preferences name, and choosing another in the settings window
# (by keyboard alone) moves the grab at once: the old keys stop working, the new ones work.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
command -v xlogo >/dev/null || e2e_skip "x11-apps is not installed"

e2e_desktop_entry first.desktop 第一 xlogo folder-pictures
cat >"$CONFIG" <<JSON
{"version": 1, "pinned": [{"id": "first.desktop", "name": "第一", "path": "$ENTRY_PATH", "policy": "always"}],
 "maxIcons": 5, "centered": false, "showRunning": false, "autoDedup": true, "dockPersistent": false,
 "stripShortcut": "CommandOrControl+Alt+."}
JSON

xlogo -geometry 200x200+100+200 >/dev/null 2>&1 &
E2E_PIDS+=($!)
logo=$(e2e_wait_window xlogo 10) || e2e_fail "xlogo did not appear"
e2e_start
strip=$(e2e_wait_window "Tolvane" 15) || e2e_fail "the strip window did not appear"
focused() { printf '%d' "$(xdotool getwindowfocus)"; }
# True when the keys give the strip the keyboard; it is given back to xlogo either way.
takes_strip() {
  xdotool windowfocus --sync "$logo"
  xdotool key "$1"
  local got=1
  for _ in $(seq 20); do [ "$(focused)" = "$strip" ] && got=0 && break; sleep 0.1; done
  [ "$got" = 0 ] && xdotool key Escape && sleep 0.2
  return "$got"
}
taken() { python3 "$(dirname "$0")/key_taken.py" "$1"; }
taken comma && e2e_fail "Ctrl+Alt+, is held although the preferences name Ctrl+Alt+."
taken period || e2e_fail "Ctrl+Alt+. from the preferences is not held"
takes_strip ctrl+alt+period || e2e_fail "Ctrl+Alt+. from the preferences did not give the strip the keyboard"

# A second launch opens the settings window; the page list has the keyboard, Tab reaches the picker.
e2e_run
settings=$(e2e_wait_window "砚舟" 15) || e2e_fail "the settings window did not open"
xdotool windowfocus --sync "$settings"
sleep 0.5
xdotool key Tab
sleep 0.2
xdotool key Down # Ctrl+Alt+. to Ctrl+Alt+/
for _ in $(seq 50); do grep -q '"stripShortcut": "CommandOrControl+Alt+/"' "$CONFIG" && break; sleep 0.1; done
grep -q '"stripShortcut": "CommandOrControl+Alt+/"' "$CONFIG" || e2e_fail "the choice was not saved: $(cat "$CONFIG")"

# Which keys are held is asked of the server: once the strip has had the keyboard, a later
# shortcut does not give it again here (with or without this change).
for _ in $(seq 30); do taken slash && break; sleep 0.1; done
taken slash || e2e_fail "the newly chosen Ctrl+Alt+/ is not held"
taken period && e2e_fail "Ctrl+Alt+. is still held after Ctrl+Alt+/ was chosen"
e2e_alive "$APP_PID" || e2e_fail "the program ended"
echo "ok: the stored shortcut replaced the usual one, and the one chosen by keyboard replaced it at once"
