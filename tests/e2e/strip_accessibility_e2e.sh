#!/usr/bin/env bash
# Through the accessibility bus the strip is a tool bar of push buttons named after their
# applications, described, with Press and ShowMenu; Press opens the application, and the child of
# an application that quits goes.
if [ -z "${E2E_SESSION_BUS:-}" ]; then
  command -v dbus-run-session >/dev/null || { echo "SKIP: dbus-run-session is not installed" >&2; exit 77; }
  E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
e2e_init "$1"
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null || e2e_skip "the accessibility bindings are not installed"
command -v xclock >/dev/null || e2e_skip "x11-apps is not installed"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
tree="/usr/bin/python3 $(dirname "$0")/strip_tree.py"

recorder="$E2E_DIR/recorder"
printf '#!/bin/sh\necho started >>"%s"\n' "$E2E_DIR/started" >"$recorder"
chmod +x "$recorder"
e2e_desktop_entry recorder.desktop 记录器 "$recorder" folder-pictures
recorder_entry=$ENTRY_PATH
e2e_desktop_entry xclock.desktop 时钟 xclock folder-pictures
cat >"$CONFIG" <<JSON
{"version": 1, "pinned": [{"id": "recorder.desktop", "name": "记录器", "path": "$recorder_entry", "policy": "always"}],
 "maxIcons": 5, "centered": false, "showRunning": true, "autoDedup": true, "dockPersistent": false}
JSON
xclock -geometry 120x120+100+200 >/dev/null 2>&1 &
clock=$!
E2E_PIDS+=("$clock")
sleep 0.5

e2e_start
strip=$(e2e_wait_window "Tolvane" 15) || e2e_fail "the strip window did not appear"
e2e_wait_width "$strip" = 93 10 >/dev/null || e2e_fail "the strip does not show two icons"
shown=""
for i in $(seq 20); do
  shown=$($tree "$APP_PID" tree) && grep -q '时钟，切换' <<<"$shown" && break
  sleep 0.5
done
echo "$shown"
expected="tool bar|砚舟 应用栏，滚动查看更多应用||
  push button|记录器，打开||Press,ShowMenu
  push button|时钟，切换|正在运行|Press,ShowMenu
  push button|所有应用与设置||Press"
[ "$shown" = "$expected" ] || e2e_fail "the strip's tree differs"
shots="${E2E_SHOTS:-$E2E_DIR}"
echo "$shown" >"$shots/strip-atspi-tree.txt"

$tree "$APP_PID" press "记录器，打开" || e2e_fail "Press was refused"
for i in $(seq 50); do [ -s "$E2E_DIR/started" ] && break; sleep 0.1; done
[ -s "$E2E_DIR/started" ] || e2e_fail "Press did not open the application"

kill "$clock"
gone=""
for i in $(seq 30); do
  shown=$($tree "$APP_PID" tree)
  grep -q '时钟' <<<"$shown" || { gone=1; break; }
  sleep 0.3
done
[ -n "$gone" ] || e2e_fail "the quit application's child stayed: $shown"
e2e_alive "$APP_PID" || e2e_fail "the program ended"

# In English the same tree speaks English, the entry's own name aside.
kill "$APP_PID"
e2e_wait_exit "$APP_PID" 10 || e2e_fail "the program did not end"
LANGUAGE=en e2e_start
shown=""
for i in $(seq 20); do
  shown=$($tree "$APP_PID" tree) && grep -q 'All apps and settings' <<<"$shown" && break
  sleep 0.5
done
expected="tool bar|Tolvane app bar, scroll to see more apps||
  push button|记录器, open||Press,ShowMenu
  push button|All apps and settings||Press"
[ "$shown" = "$expected" ] || e2e_fail "the English tree differs: $shown"
echo "ok: tool bar of push buttons with descriptions and actions; Press opened; a quit application's child went"
