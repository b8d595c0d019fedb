#!/usr/bin/env bash
# Files dragged from another window onto a strip icon start its application with them as arguments,
# names with shell syntax included; an icon whose entry takes no files starts nothing.
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
source_program="$1/tests/e2e/drag_source"
[ -x "$source_program" ] || e2e_fail "no drag source at $source_program"

# The recorder writes each argument on a line of its own.
recorder="$E2E_DIR/recorder"
printf '#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done >>"%s"\n' "$E2E_DIR/args" >"$recorder"
chmod +x "$recorder"
e2e_desktop_entry opener.desktop 打开器 "$recorder %F" folder-pictures
opener=$ENTRY_PATH
e2e_desktop_entry plain.desktop 不收文件 "$recorder plain" folder-pictures
plain=$ENTRY_PATH
cat >"$CONFIG" <<JSON
{"version": 1, "pinned": [{"id": "opener.desktop", "name": "打开器", "path": "$opener", "policy": "always"},
 {"id": "plain.desktop", "name": "不收文件", "path": "$plain", "policy": "always"}],
 "maxIcons": 5, "centered": false, "showRunning": false, "autoDedup": true, "dockPersistent": false}
JSON

mkdir -p "$E2E_DIR/files"
hostile="$E2E_DIR/files/; touch x"
plain_file="$E2E_DIR/files/a b.txt"
: >"$hostile"
: >"$plain_file"

e2e_start
strip=$(e2e_wait_window "Tolvane" 15) || e2e_fail "the strip window did not appear"
left=$(e2e_strip_left "$strip" 93)

"$source_program" "$hostile" "$plain_file" >>"$E2E_DIR/source.log" 2>&1 &
E2E_PIDS+=($!)
e2e_wait_window drag-source 10 >/dev/null || e2e_fail "the drag source did not appear"

# slot: 0 or 1, 29 points each from x 3 of the strip.
drag_to() {
  xdotool mousemove --sync 260 260 mousedown 1
  sleep 0.3
  xdotool mousemove --sync 400 100
  sleep 0.2
  xdotool mousemove --sync $((left + 3 + 29 * $1 + 10)) 12
  sleep 0.2
  xdotool mousemove --sync $((left + 3 + 29 * $1 + 14)) 12
  sleep 0.4
}

drag_to 1
xdotool mouseup 1
sleep 1.5
[ ! -e "$E2E_DIR/args" ] || e2e_fail "the entry without %F was started: $(cat "$E2E_DIR/args")"

drag_to 0
xdotool mouseup 1
for i in $(seq 50); do [ -s "$E2E_DIR/args" ] && break; sleep 0.1; done
[ -s "$E2E_DIR/args" ] || e2e_fail "the drop started nothing"
expected=$(printf '%s\n%s' "$hostile" "$plain_file")
[ "$(cat "$E2E_DIR/args")" = "$expected" ] || e2e_fail "arguments were: $(cat "$E2E_DIR/args")"
for place in "$E2E_DIR/files" "$E2E_DIR" "$HOME" "$PWD"; do
  [ ! -e "$place/x" ] || e2e_fail "a file name ran as a command: $place/x"
done
e2e_alive "$APP_PID" || e2e_fail "the program ended"
echo "ok: the drop opened both files as two arguments; the entry without files refused"
