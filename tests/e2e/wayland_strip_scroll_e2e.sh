#!/usr/bin/env bash
# On sway the wheel over the strip reaches it as on X11: with three entries and room for two,
# one notch down scrolls one slot, which lights the left chevron and dims the right one.
source "$(dirname "$0")/sway_lib.sh"
sway_init "$1" 1280x800
command -v grim >/dev/null || sway_skip "grim is not installed"
command -v convert >/dev/null || sway_skip "imagemagick is not installed"

apps="$HOME/.local/share/applications"
pinned=""
for id in alpha beta gamma; do
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=true\nIcon=utilities-terminal\n' "$id" > "$apps/$id.desktop"
  pinned+="${pinned:+,}{\"id\": \"$id.desktop\", \"name\": \"$id\", \"path\": \"$apps/$id.desktop\", \"policy\": \"always\"}"
done
cat >"$CONFIG" <<JSON
{"version": 1, "pinned": [$pinned], "maxIcons": 2, "centered": false, "showRunning": false, "autoDedup": true,
 "dockPersistent": false}
JSON
chown -R "$SWAY_UID:$SWAY_GID" "$HOME" "$TABULO_DATA_DIR"
shots="${E2E_SHOTS:-$SWAY_DIR/shots}"
mkdir -p "$shots" && chown "$SWAY_UID:$SWAY_GID" "$shots"
sway_start_input "$1"
sway_start_app

# Overflowing: 16 + 2 × 29 + 16 + 29 points, the chevrons in the first and fourth 16-point bands.
width=119
left=$((1280 - width))
right=$((left + 16 + 58))
# Dark pixels (a chevron drawn at full strength) in a region of a screenshot.
dark() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -colorspace gray -negate -threshold 60% \
    -format "%[fx:round(mean*w*h)]" info:
}
light() {
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -colorspace gray -threshold 60% -format "%[fx:round(mean*w*h)]" info:
}
shot() { sway_as_user grim -o HEADLESS-1 "$1"; }
shown() {
  shot "$shots/before.png" && [ "$(light "$shots/before.png" "$left" 1 "$width" 1)" -eq "$width" ] \
    && [ "$(dark "$shots/before.png" "$right" 4 16 16)" -gt 3 ]
}
sway_wait_for 15 shown || sway_fail "no overflowing strip with a lit right chevron"
[ "$(dark "$shots/before.png" "$left" 4 16 16)" -le 1 ] || sway_fail "the left chevron is lit before any scrolling"

sway_msg seat seat0 cursor set $((left + 16 + 29)) 12 >/dev/null
sleep 0.2
sway_wheel 1
# Once the slide has ended (the incoming icons pass over the right chevron's band meanwhile).
scrolled() {
  shot "$shots/after.png" && [ "$(dark "$shots/after.png" "$left" 4 16 16)" -gt 3 ] \
    && [ "$(dark "$shots/after.png" "$right" 4 16 16)" -le 1 ]
}
sway_wait_for 5 scrolled || sway_fail "a wheel notch over the strip did not scroll it to the end"
echo "ok: the wheel over the strip scrolls it one slot"
