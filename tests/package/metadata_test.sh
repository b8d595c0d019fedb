#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo pass their validators and agree with the program.
#
#   metadata_test.sh desktop FILE APP_ID
#   metadata_test.sh appstream FILE APP_ID SOURCE_DIR
#   metadata_test.sh manual MAN_PAGE SOURCE_DIR   (the manual and the package say what the program does)
set -uo pipefail
kind=${1:?desktop or appstream} file=${2:?file} id=${3:?application id}
fail() { echo "FAIL: $*" >&2; exit 1; }

case $kind in
desktop)
  command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is not installed (desktop-file-utils)"
  out=$(desktop-file-validate "$file" 2>&1)
  status=$?
  echo "desktop-file-validate $(basename "$file"): status $status${out:+, output:}"
  [ -n "$out" ] && echo "$out"
  [ "$status" -eq 0 ] && [ -z "$out" ] || fail "desktop-file-validate did not accept it cleanly"
  [ "$(basename "$file")" = "$id.desktop" ] || fail "the entry is not named $id.desktop"
  # Task bars match the program's windows to the entry through these; the program sets its
  # WM_CLASS instance to the same id (the package's run checks that on a real window).
  for key in StartupWMClass Icon; do
    value=$(sed -n "s/^$key=//p" "$file")
    [ "$value" = "$id" ] || fail "$key is \"$value\", not $id"
  done
  [ "$(sed -n 's/^Exec=//p' "$file")" = tolvane ] || fail "Exec is not the tolvane command"
  ;;
appstream)
  source_dir=${4:?source directory}
  command -v appstreamcli >/dev/null || fail "appstreamcli is not installed (appstream)"
  appstreamcli validate --no-net --explain "$file"
  status=$?
  [ "$status" -eq 0 ] || fail "appstreamcli validate --no-net failed with status $status"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$file" || fail "no launchable $id.desktop"
  for tag in summary description content_rating release screenshot; do
    grep -q "<$tag[ >]" "$file" || fail "no <$tag>"
  done
  # Each screenshot's address points at a file that is in the repository.
  shots=$(grep -o 'https://raw.githubusercontent.com/[^<]*' "$file")
  [ -n "$shots" ] || fail "no screenshot images"
  while read -r url; do
    path=${url#https://raw.githubusercontent.com/*/*/main/}
    [ -s "$source_dir/$path" ] || fail "screenshot $path is not in the repository"
  done <<<"$shots"
  ;;
manual)
  source_dir=${3:?source directory}
  # Every value the program takes for TABULO_DOCK, in the paragraph that describes it.
  values=$(grep -o 'name == "[a-z]*"' "$source_dir/native/platform/dock_choice.cpp" | cut -d'"' -f2)
  [ -n "$values" ] || fail "no TABULO_DOCK values found in dock_choice.cpp"
  paragraph=$(awk '/^\.B TABULO_DOCK$/ {on=1; next} on && /^\.TP$/ {exit} on' "$file")
  for value in $values; do
    grep -qE "^\.BR? $value( |$)" <<<"$paragraph" || fail "the manual's TABULO_DOCK does not list $value"
  done
  for variable in TABULO_DATA_DIR TABULO_DOCK TABULO_INSTANCE_DIR TABULO_QA_DIR; do
    grep -q "^\.B $variable$" "$file" || fail "the manual does not describe $variable"
    grep -q "$variable" "$source_dir/README.md" || fail "the README does not name $variable"
  done
  # The package's description names each language the program speaks.
  description=$(sed -n '/CPACK_PACKAGE_DESCRIPTION$/,/)$/p' "$source_dir/packaging/CMakeLists.txt")
  grep -q Chinese <<<"$description" || fail "the package description does not name Chinese"
  for ts in "$source_dir"/translations/tolvane_*.ts; do
    case $(basename "$ts" .ts) in
    tolvane_en) grep -q English <<<"$description" || fail "the package description does not name English" ;;
    esac
  done
  ;;
*) fail "unknown kind $kind" ;;
esac
echo "ok: $kind metadata of $id"
