#!/usr/bin/env bash
# scripts/check_layers on small trees: each case adds one file to a sound tree and names what the
# check must say about it ("" when the tree must still pass).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-layers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# A tree that passes: a platform interface, its X11 realisation and a part above that uses it.
sound_tree() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree/native/platform/x11" "$scratch/tree/native/dock" "$scratch/tree/host/shell"
  printf '#pragma once\n#include <string>\n' >"$scratch/tree/native/platform/screens.h"
  printf '#include "native/platform/screens.h"\n#include <xcb/xcb.h>\n' >"$scratch/tree/native/platform/x11/x11_screens.cpp"
  printf '#pragma once\n#include <gio/gio.h>\n#include <glib.h>\n' >"$scratch/tree/native/platform/gio_library.h"
  printf '#include "native/platform/gio_library.h"\n#include <QDBusMessage>\n' >"$scratch/tree/native/platform/reveal.cpp"
  printf '#include "native/platform/screens.h"\n#include <vector>\n' >"$scratch/tree/native/dock/dock.cpp"
  printf '#include <xcb/xcb.h>\n#include <X11/keysym.h>\n#include <QDBusConnection>\n' >"$scratch/tree/host/shell/shortcut.cpp"
}

passed=0
failed=0
check() {
  local name=$1 file=$2 line=$3 expected=$4
  sound_tree
  mkdir -p "$(dirname "$scratch/tree/$file")"
  printf '%s\n' "$line" >>"$scratch/tree/$file"
  local out status
  out=$(python3 "$root/scripts/check_layers" "$scratch/tree" 2>&1)
  status=$?
  if [ -z "$expected" ]; then
    if [ $status -eq 0 ]; then passed=$((passed + 1)); return; fi
  elif [ $status -ne 0 ] && grep -qF -- "$expected" <<<"$out"; then
    passed=$((passed + 1))
    return
  fi
  failed=$((failed + 1))
  echo "FAIL: $name (exit $status, expected ${expected:-a pass}):" >&2
  echo "$out" >&2
}

check "the sound tree passes" native/dock/dock.cpp '' ''
check "xcb in a part above the platform" native/dock/dock.cpp '#include <xcb/xcb.h>' \
  'native/dock/dock.cpp: includes <xcb/xcb.h>; X11 headers belong in native/platform/x11/ or host/shell/ only'
check "Xlib in the platform outside x11/" native/platform/screens.cpp '#include <X11/Xlib.h>' \
  'native/platform/screens.cpp: includes <X11/Xlib.h>; X11 headers'
check "xcb in the core" native/core/main_thread.cpp '#include   <xcb/randr.h>' \
  'native/core/main_thread.cpp: includes <xcb/randr.h>; X11 headers'
check "GLib in a part above the platform" native/dock/plank.cpp '#include <glib.h>' \
  'native/dock/plank.cpp: includes <glib.h>; GLib and GIO headers belong in native/platform/gio_library.h only'
check "GIO in the platform beside its table" native/platform/desktop_files.cpp '#include <gio/gdesktopappinfo.h>' \
  'native/platform/desktop_files.cpp: includes <gio/gdesktopappinfo.h>; GLib and GIO headers'
check "GIO's table from above the platform" native/dock/gsettings.cpp '#include "native/platform/gio_library.h"' \
  'native/dock/gsettings.cpp: includes native/platform/gio_library.h, which only the platform layer may use'
check "GIO's table inside the platform" native/platform/desktop_files.cpp '#include "native/platform/gio_library.h"' ''
check "D-Bus in the strip" native/strip/strip_view.cpp '#include <QDBusConnection>' \
  'native/strip/strip_view.cpp: includes <QDBusConnection>; D-Bus headers belong in native/platform/ or host/shell/ only'
check "D-Bus's module header in the host" host/desktop.cpp '#include <QtDBus/QDBusMessage>' \
  'host/desktop.cpp: includes <QtDBus/QDBusMessage>; D-Bus headers'
check "X11 in the host outside its shell" host/main.cpp '#include <xcb/xcb_keysyms.h>' \
  'host/main.cpp: includes <xcb/xcb_keysyms.h>; X11 headers'
check "a project include upwards still fails" native/platform/screens.cpp '#include "native/dock/dock.h"' \
  'includes native/dock/dock.h, which is not below native/platform'
check "a commented-out include is no include" native/dock/dock.cpp '// #include <xcb/xcb.h>' ''

echo "check_layers: $passed passed, $failed failed"
[ $failed -eq 0 ]
