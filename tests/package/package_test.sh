#!/usr/bin/env bash
# The Debian package: built with CPack, its file list, lintian, and the acceptance run of the
# program extracted from it.
#
#   package_test.sh build BUILD_DIR PACKAGE_DIR    builds the package into PACKAGE_DIR
#   package_test.sh files PACKAGE_DIR EXPECTED     the file list (mode, owner, path) is EXPECTED
#   package_test.sh lintian PACKAGE_DIR            lintian reports no error and no warning
#   package_test.sh run PACKAGE_DIR SOURCE_DIR BUILD_DIR
#                                                  dpkg -x into a scratch root; the acceptance
#                                                  run, a window and an SVG-only application icon
#                                                  from the extracted tolvane
set -uo pipefail
mode=${1:?build, files, lintian or run}
fail() { echo "FAIL: $*" >&2; exit 1; }

package() {
  local found=("$1"/tolvane_*.deb)
  [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] || fail "no single tolvane_*.deb in $1"
  echo "${found[0]}"
}

case $mode in
build)
  build=${2:?build directory} out=${3:?package directory}
  rm -rf "$out"
  mkdir -p "$out"
  (cd "$build" && cpack --config CPackConfig.cmake -G DEB -B "$out") || fail "cpack failed"
  deb=$(package "$out") || exit 1
  dpkg-deb --info "$deb"
  ;;
files)
  deb=$(package "${2:?package directory}") || exit 1
  expected=${3:?expected list}
  # Mode, owner and path; sizes and dates change with every build.
  actual=$(dpkg-deb --contents "$deb" | awk '{ $3 = $4 = $5 = ""; print }' | tr -s ' ')
  if ! diff -u "$expected" - <<<"$actual"; then
    fail "the package's files differ from $expected (- expected, + built)"
  fi
  echo "ok: $(wc -l <<<"$actual") entries as listed in $(basename "$expected")"
  ;;
lintian)
  deb=$(package "${2:?package directory}") || exit 1
  command -v lintian >/dev/null || fail "lintian is not installed"
  lintian --fail-on error,warning --display-info "$deb"
  status=$?
  [ "$status" -eq 0 ] || fail "lintian reported errors or warnings (status $status)"
  echo "ok: lintian reports no error and no warning"
  ;;
run)
  deb=$(package "${2:?package directory}") || exit 1
  source_dir=${3:?source directory} build=${4:?build directory}
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-package.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  # Not /usr: the extracted tree has to work from wherever it lies.
  root="$scratch/root"
  dpkg -x "$deb" "$root" || fail "dpkg -x failed"
  tolvane="$root/usr/bin/tolvane"
  [ -L "$tolvane" ] && [ -x "$tolvane" ] || fail "no tolvane command in the package"
  if grep -rlF "$build" "$root" >/dev/null; then
    fail "build paths in the package: $(grep -rlF "$build" "$root" | tr '\n' ' ')"
  fi
  # Each hicolor icon is the size its folder names.
  for icon in "$root"/usr/share/icons/hicolor/*x*/apps/*.png; do
    folder=$(basename "$(dirname "$(dirname "$icon")")")
    size=$(identify -format '%wx%h' "$icon") || fail "$icon is not an image"
    [ "$size" = "$folder" ] || fail "$icon is $size, in $folder"
  done

  # The acceptance run, every check counting, from the extracted command.
  mkdir -p "$scratch/run"
  TABULO_APP="$tolvane" bash "$source_dir/scripts/acceptance" "$scratch/run" || fail "the acceptance run failed"
  # Kept beside the package for whoever reads the run.
  rm -rf "$2/acceptance"
  cp -a "$scratch/run/acceptance" "$2/acceptance"

  # A first start opens the settings window; its WM_CLASS names the installed desktop entry.
  export TABULO_APP="$tolvane"
  source "$source_dir/tests/e2e/lib.sh"
  e2e_init "$build"
  trap 'e2e_cleanup; rm -rf "$scratch"' EXIT
  e2e_start
  window=$(e2e_wait_window "砚舟" 30) || e2e_fail "the settings window did not open"
  entry=("$root"/usr/share/applications/*.desktop)
  [ ${#entry[@]} -eq 1 ] || e2e_fail "not one desktop entry: ${entry[*]}"
  wm_class=$(sed -n 's/^StartupWMClass=//p' "${entry[0]}")
  [ "$(basename "${entry[0]}" .desktop)" = "$wm_class" ] || e2e_fail "StartupWMClass $wm_class is not the entry's name"
  instance=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS([A-Z_0-9]*) = "\([^"]*\)".*/\1/p')
  [ "$instance" = "$wm_class" ] || e2e_fail "WM_CLASS instance \"$instance\", the entry says \"$wm_class\""
  kill -TERM "$APP_PID"
  e2e_wait_exit "$APP_PID" 10 || e2e_fail "SIGTERM did not end the program"
  [ "$EXIT_STATUS" -eq 0 ] || e2e_fail "exit status $EXIT_STATUS after SIGTERM"

  # An application whose icon exists only as SVG (as FeatherPad's and Plank's do) shows that icon:
  # the strip holds its magenta, and the SVG plugin the program mapped comes from a package the
  # package depends on.
  icons="$E2E_DIR/share/icons/hicolor"
  mkdir -p "$icons/scalable/apps"
  printf '[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n[scalable/apps]\nSize=64\nMinSize=8\nMaxSize=512\nType=Scalable\n' \
    >"$icons/index.theme"
  printf '<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64"><rect width="64" height="64" fill="#ff00ff"/></svg>\n' \
    >"$icons/scalable/apps/tolvane-svg-probe.svg"
  e2e_desktop_entry svg-probe.desktop SVG探针 /bin/true tolvane-svg-probe
  cat >"$CONFIG" <<JSON
{"version": 1, "pinned": [{"id": "svg-probe.desktop", "name": "SVG探针", "path": "$ENTRY_PATH", "policy": "always"}],
 "maxIcons": 5, "centered": false, "showRunning": false, "autoDedup": true, "dockPersistent": false}
JSON
  e2e_start
  strip=$(e2e_wait_window "Tolvane" 30) || e2e_fail "the strip window did not appear"
  e2e_wait_width "$strip" = 64 10 >/dev/null || e2e_fail "the strip is not one slot wide"
  magenta=0
  for i in $(seq 50); do
    xwd -root -silent | convert xwd:- -crop 64x24+$((1440 - 64))+0 +repage "png:$E2E_DIR/svg-strip.png"
    magenta=$(convert "$E2E_DIR/svg-strip.png" -fuzz 10% -fill black +opaque '#ff00ff' -fill white -opaque '#ff00ff' \
      -format '%[fx:round(mean*w*h)]' info:)
    [ "$magenta" -ge 100 ] && break
    sleep 0.1
  done
  [ "$magenta" -ge 100 ] || e2e_fail "the SVG-only icon was not drawn ($magenta magenta pixels in the strip)"
  convert "$E2E_DIR/svg-strip.png" -scale 400% "png:$2/svg-icon-strip.png"
  svg_plugins=$(grep -o '/[^ ]*/qt6/plugins/[a-z]*/libqsvg[a-z]*\.so' "/proc/$APP_PID/maps" | sort -u)
  [ -n "$svg_plugins" ] || e2e_fail "no SVG plugin is mapped by the program"
  depends=$(dpkg-deb -f "$deb" Depends)
  for plugin in $svg_plugins; do
    owner=$(dpkg -S "$plugin" 2>/dev/null | cut -d: -f1 | head -n1)
    [ -n "$owner" ] || e2e_fail "no package owns $plugin"
    grep -Eq "(^|, )$owner([ ,(]|$)" <<<"$depends" || e2e_fail "$plugin comes from $owner, which Depends does not name: $depends"
  done
  kill -TERM "$APP_PID"
  e2e_wait_exit "$APP_PID" 10 || e2e_fail "SIGTERM did not end the program"
  echo "ok: the extracted tolvane passed the acceptance run; its window's WM_CLASS is $instance;" \
    "the SVG-only icon is drawn ($magenta px) through $(echo $svg_plugins | xargs -n1 basename | tr '\n' ' ')from a dependency"
  ;;
*) fail "unknown mode $mode" ;;
esac
