#!/usr/bin/env bash
# The Debian package: built with CPack, its file list, lintian, and the acceptance run of the
# program extracted from it.
#
#   package_test.sh build BUILD_DIR PACKAGE_DIR    builds the package into PACKAGE_DIR
#   package_test.sh files PACKAGE_DIR EXPECTED     the file list (mode, owner, path) is EXPECTED
#   package_test.sh lintian PACKAGE_DIR            lintian reports no error and no warning
#   package_test.sh run PACKAGE_DIR SOURCE_DIR BUILD_DIR
#                                                  dpkg -x into a scratch root; the acceptance
#                                                  run and a window from the extracted tolvane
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
  echo "ok: the extracted tolvane passed the acceptance run; its window's WM_CLASS is $instance"
  ;;
*) fail "unknown mode $mode" ;;
esac
