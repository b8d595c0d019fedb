#!/usr/bin/env bash
# Runs the StatusNotifierItem benchmarks of tray_bench: a private session bus and display, the
# test panel (watcher, host, panel on the top edge) and five sample applications showing an item.
#   bench/tray/sni_bench.sh BUILD_DIR [benchmark arguments...]
set -euo pipefail
build=${1:?build directory}
shift
if [ -z "${SNI_BENCH_BUS:-}" ]; then
  SNI_BENCH_BUS=1 exec dbus-run-session -- xvfb-run -a -s "-screen 0 1440x900x24 -nolisten tcp -noreset" bash "$0" "$build" "$@"
fi
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
export QT_QPA_PLATFORM=xcb
fifos=$(mktemp -d)
mkfifo "$fifos/panel.in" "$fifos/panel.out"
"$build/tests/e2e/sni_panel" top <"$fifos/panel.in" >"$fifos/panel.out" 2>/dev/null &
pids+=($!)
exec {panel_in}>"$fifos/panel.in" {panel_out}<"$fifos/panel.out"
read -r -t 15 line <&$panel_out && [ "$line" = ready ] || { echo "the panel did not start" >&2; exit 1; }
items=()
for i in 1 2 3 4 5; do
  # Each sample shows its item at once and runs until its input closes with this script.
  mkfifo "$fifos/$i"
  "$build/tests/e2e/tray_sample" "sample $i" <"$fifos/$i" >/dev/null 2>&1 &
  pids+=($!)
  items+=($!)
  exec {fd}>"$fifos/$i"
  echo show >&$fd
done
rm -r "$fifos"
for i in $(seq 100); do
  echo items >&$panel_in
  read -r -t 5 line <&$panel_out
  [ "$(wc -w <<<"${line#ok items}")" -ge 5 ] && break
  sleep 0.1
done
[ "$(wc -w <<<"${line#ok items}")" -ge 5 ] || { echo "the samples registered no items: $line" >&2; exit 1; }
TABULO_BENCH_ITEM_PIDS="${items[*]}" "$build/bench/tray/tray_bench" --benchmark_filter=StatusNotifier "$@"
