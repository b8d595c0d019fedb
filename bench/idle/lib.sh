# Shared by the idle, memory and start-up benchmarks: a private Xvfb, a scratch profile with ten
# pinned applications (desktop entries of their own, none running, so the settings window stays
# closed), and readers of a process's CPU time and resident memory. Source it, then bench_init.
#
#   bench_init BUILD_DIR   sets APP, BARE, WATCH; starts Xvfb and a session bus; exports DISPLAY, HOME, TABULO_DATA_DIR, XDG_*
#   bench_start PROGRAM    starts it in the background; its pid in STARTED
#   bench_start_desktop BUILD_DIR   bench_init, then openbox, the bundle (app) and the bare window (bare); farm
#   cpu_threads PID        tid, CPU nanoseconds (scheduler accounting) and name of each live thread
#   cpu_delta BEFORE AFTER nanoseconds between two cpu_threads listings
#   cpu_ticks PID          CPU time of the whole process in clock ticks (coarser, ended threads included)
#   rss_kb PID             resident memory in KiB
#   median                 median of the numbers on standard input
set -euo pipefail

BENCH_PIDS=()

bench_cleanup() {
  local p
  for p in "${BENCH_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${BENCH_DIR:-}" ] && rm -rf "$BENCH_DIR"
  return 0
}

bench_init() {
  local build=${1:?build directory}
  APP=$build/Tolvane.app/Contents/MacOS/tabulo
  BARE=$build/bench/idle/bare_window
  WATCH=$build/bench/idle/map_watch
  for f in "$APP" "$BARE" "$WATCH"; do
    [ -x "$f" ] || { echo "build first (ninja -C $build tabulo TabuloNative bare_window map_watch): $f" >&2; exit 1; }
  done
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }

  BENCH_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-bench.XXXXXX")
  trap bench_cleanup EXIT
  local fifo=$BENCH_DIR/display i
  : >"$fifo"
  Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp -noreset 3>"$fifo" >"$BENCH_DIR/xvfb.log" 2>&1 &
  BENCH_PIDS+=($!)
  for i in $(seq 200); do [ -s "$fifo" ] && break; sleep 0.05; done
  [ -s "$fifo" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$(head -n1 "$fifo")

  # A desktop session has a session bus. Without one every Qt program (the bare window too)
  # runs dbus-launch at start to find or make one, which users never pay.
  unset DBUS_SESSION_BUS_ADDRESS
  if command -v dbus-daemon >/dev/null; then
    : >"$BENCH_DIR/bus"
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$BENCH_DIR/bus" >/dev/null 2>&1 &
    BENCH_PIDS+=($!)
    for i in $(seq 200); do [ -s "$BENCH_DIR/bus" ] && break; sleep 0.05; done
    [ -s "$BENCH_DIR/bus" ] && export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$BENCH_DIR/bus")
  fi

  export HOME=$BENCH_DIR/home TABULO_DATA_DIR=$BENCH_DIR/data
  export XDG_DATA_HOME=$HOME/.local/share XDG_DATA_DIRS=$BENCH_DIR/share XDG_CONFIG_HOME=$HOME/.config
  export XDG_CACHE_HOME=$HOME/.cache XDG_RUNTIME_DIR=$BENCH_DIR/run TABULO_DOCK=plist
  export TABULO_INSTANCE_DIR=$BENCH_DIR/instance
  unset TABULO_QA_DIR QT_QPA_PLATFORM
  mkdir -p "$HOME" "$TABULO_DATA_DIR" "$XDG_DATA_DIRS/applications" "$XDG_CONFIG_HOME"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"

  local pinned=""
  for i in $(seq 1 10); do
    printf '[Desktop Entry]\nType=Application\nName=Bench %s\nExec=true\nIcon=application-x-executable\n' "$i" \
      >"$XDG_DATA_DIRS/applications/bench$i.desktop"
    pinned+="${pinned:+,}{\"id\":\"bench$i.desktop\",\"name\":\"Bench $i\",\"path\":\"$XDG_DATA_DIRS/applications/bench$i.desktop\",\"policy\":\"auto\"}"
  done
  printf '{"version":1,"pinned":[%s],"hasUndo":false,"maxIcons":5,"centered":false,"showRunning":true,"autoDedup":true,"dockPersistent":false}' \
    "$pinned" >"$TABULO_DATA_DIR/config.json"
}

bench_start() {
  "$@" >>"$BENCH_DIR/programs.log" 2>&1 &
  STARTED=$!
  BENCH_PIDS+=($STARTED)
}

# One line per live thread: tid, CPU nanoseconds, name.
cpu_threads() {
  local t ns
  for t in /proc/"$1"/task/*; do
    read -r ns _ <"$t/schedstat" 2>/dev/null || continue
    echo "${t##*/} $ns $(cat "$t/comm" 2>/dev/null)"
  done
}

# CPU nanoseconds between two cpu_threads listings: threads in both count their difference,
# threads started meanwhile all of theirs (a thread that ended meanwhile is lost: say so).
cpu_delta() {
  awk 'NR == FNR {before[$1] = $2; next} {total += $2 - ($1 in before ? before[$1] : 0); seen[$1] = 1}
       END {for (t in before) if (!(t in seen)) lost++; if (lost) printf "(%d thread(s) ended during the run)\n", lost > "/dev/stderr"; print total + 0}' "$1" "$2"
}

# Clock-tick CPU time of the whole process (ended threads included), in ticks of CLK_TCK.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

median() { sort -n | awk '{a[NR]=$1} END {if (NR) print a[int((NR+1)/2)]}'; }

# The window-count benchmarks' start: openbox, the bundle (pid in app) and the bare window (pid in
# bare) on the private display; the farm program in farm (FARM overrides it).
bench_start_desktop() {
  local build=${1:?build directory}
  farm=${FARM:-$build/bench/idle/window_farm}
  [ -x "$farm" ] || { echo "build first (ninja -C $build window_farm): $farm" >&2; exit 1; }
  command -v openbox >/dev/null || { echo "openbox is not installed (scripts/setup)" >&2; exit 1; }
  bench_init "$build"
  bench_start openbox
  sleep 1
  bench_start "$APP"; app=$STARTED
  bench_start "$BARE"; bare=$STARTED
}
