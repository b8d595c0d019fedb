#!/usr/bin/env bash
# The library must not need GIO or GObject when the host loads it: they are opened on first use,
# after the strip is on screen. A direct call into either brings them back into its needs.
set -uo pipefail
library=${1:?path of TabuloNative}
needs=$(readelf -d "$library" | awk '/NEEDED/ {print $NF}') || { echo "FAIL: readelf could not read $library" >&2; exit 1; }
[ -n "$needs" ] || { echo "FAIL: no needed libraries listed for $library" >&2; exit 1; }
if grep -E 'libgio|libgobject' <<<"$needs"; then
  echo "FAIL: $library needs the libraries above at load" >&2
  exit 1
fi
echo "native needs: GIO and GObject are not among $(wc -l <<<"$needs") needed libraries"
