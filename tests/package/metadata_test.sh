#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo pass their validators and agree with the program.
#
#   metadata_test.sh desktop FILE APP_ID
#   metadata_test.sh appstream FILE APP_ID SOURCE_DIR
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
*) fail "unknown kind $kind" ;;
esac
echo "ok: $kind metadata of $id"
