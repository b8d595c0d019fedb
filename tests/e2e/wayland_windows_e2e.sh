#!/usr/bin/env bash
# Windows from a headless sway's window list (wlroots' foreign-toplevel management), grouped as
# the strip groups them: `foot -a <app id>` clients appear as running under the desktop entries
# in the user's folder, activation focuses the window in sway, and closing one removes it.
# Read through tests/controller/tools/wayland_apps, the program's workspace over the Wayland
# reader, until the strip itself runs on Wayland.
source "$(dirname "$0")/sway_lib.sh"
sway_init "$1"
tool="$1/tests/controller/wayland_apps"
[ -x "$tool" ] || sway_fail "no $tool"
command -v foot >/dev/null || sway_skip "foot is not installed"

# app id | title | desktop entry | what the entry says | the running application's id
cases=(
  "org.tolvane.Alpha|alpha notes|org.tolvane.Alpha.desktop||org.tolvane.Alpha.desktop"
  "BetaTerm|beta build|beta.desktop|StartupWMClass=BetaTerm|beta.desktop"
)
for c in "${cases[@]}"; do
  IFS='|' read -r app title entry extra id <<<"$c"
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=foot -a %s\nIcon=utilities-terminal\n%s\n' \
    "$title" "$app" "$extra" >"$HOME/.local/share/applications/$entry"
done
cp "$tool" "$SWAY_DIR/wayland_apps"
mkfifo "$SWAY_DIR/commands"
chown -R "$SWAY_UID:$SWAY_GID" "$SWAY_DIR"

out="$SWAY_DIR/apps.out"
sway_as_user "$SWAY_DIR/wayland_apps" <"$SWAY_DIR/commands" >"$out" 2>"$SWAY_DIR/apps.err" &
SWAY_PIDS+=($!)
exec 3>"$SWAY_DIR/commands"
APP_LOG="$SWAY_DIR/apps.err"

last() { grep '^apps:' "$out" | tail -n 1; }
running() { last | grep -q -- " $1\b\|,$1\b"; }
sway_wait_for 10 grep -q '^apps:' "$out" || sway_fail "the reader printed nothing: $(cat "$out")"

for c in "${cases[@]}"; do
  IFS='|' read -r app title entry extra id <<<"$c"
  sway_start_client "$app" "$title"
done
for c in "${cases[@]}"; do
  IFS='|' read -r app title entry extra id <<<"$c"
  sway_wait_for 15 running "$id" || sway_fail "$app is not running under $entry: $(last)"
done
echo "ok: running $(last)"

focused() {
  sway_msg -t get_tree | python3 -c '
import json, sys
def walk(n):
    if n.get("focused"):
        return n.get("app_id")
    for k in n.get("nodes", []) + n.get("floating_nodes", []):
        f = walk(k)
        if f:
            return f
print(walk(json.load(sys.stdin)) or "")'
}
# The last client started has the focus; each one is activated in turn.
for c in "${cases[@]}"; do
  IFS='|' read -r app title entry extra id <<<"$c"
  echo "activate $id" >&3
  sway_wait_for 10 grep -q "^activate $id: asked" "$out" || sway_fail "activating $id was refused: $(tail -n 3 "$out")"
  sway_wait_for 10 test "$(focused)" = "$app" || sway_fail "sway focuses $(focused), not $app"
  sway_wait_for 10 sh -c "grep '^apps:' '$out' | tail -n 1 | grep -q 'active: $id\$'" \
    || sway_fail "the active application is not $id: $(last)"
done
echo "ok: activation focused each window"

# The card's window server names the windows as the workspace does; sway 1.7 gives no images.
for c in "${cases[@]}"; do
  IFS='|' read -r app title entry extra id <<<"$c"
  echo "card $id" >&3
  sway_wait_for 10 grep -q "^card $id: " "$out" || sway_fail "no card answer for $id"
  got=$(grep "^card $id: " "$out" | tail -n 1)
  [ "$got" = "card $id: $title (no image);" ] || sway_fail "the card of $id lists: $got"
done
echo "ok: each card lists its window's title, with no image offered"

IFS='|' read -r app title entry extra gone <<<"${cases[1]}"
sway_msg "[app_id=\"$app\"] kill" >/dev/null || sway_fail "sway did not close $app"
IFS='|' read -r app title entry extra kept <<<"${cases[0]}"
sway_wait_for 10 sh -c "! (grep '^apps:' '$out' | tail -n 1 | grep -q '$gone')" || sway_fail "$gone still runs: $(last)"
running "$kept" || sway_fail "$kept went too: $(last)"
echo "ok: closing $gone removed it"
exec 3>&-
