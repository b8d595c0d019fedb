# Helpers for end-to-end runs of the real bundle under a private Xvfb. Source it, then call
# e2e_init "$1" (the build directory). Everything lives in a scratch folder removed at exit.
#
#   e2e_init BUILD_DIR      scratch HOME, TABULO_DATA_DIR, XDG dirs; private Xvfb; cleanup trap
#   e2e_start [ARGS...]     starts the bundle in the background; its pid in APP_PID
#   e2e_run [ARGS...]       runs the bundle in the foreground (with a timeout); returns its status
#   e2e_wait_window NAME [SECONDS]   prints the id of a window whose title is exactly NAME
#   e2e_wait_exit PID [SECONDS]      waits for a child started by e2e_start; status in EXIT_STATUS
#   e2e_alive PID           true while the process runs
#   e2e_screenshot FILE     the whole screen as PNG
#   e2e_wait_width WINDOW =|! WIDTH SECONDS   waits until the window's width is (or, with "!", is
#                           not) WIDTH; prints the seconds it took
#   e2e_fail MESSAGE        prints the message and the program's log, then exits 1
#   e2e_skip MESSAGE        exits with 77 (reported as skipped)
#   e2e_pin_tray_sample PROGRAM   a profile whose one pinned "auto" application is the tray sample
#   e2e_start_tray_sample PROGRAM starts the tray sample (its pid in SAMPLE_PID)
#   e2e_tell_sample COMMAND       sends the sample a command ("show", "hide") and waits for its "ok"
#   e2e_start_openbox DESKTOPS    starts openbox on the display with that many desktops
#   e2e_wait_for SECONDS COMMAND...   runs COMMAND every 0.1 s until it succeeds
#
# TABULO_APP runs that program (an installed copy) instead of the build's bundle.
# Variables after e2e_init: APP, E2E_DIR, HOME, TABULO_DATA_DIR, TABULO_INSTANCE_DIR, CONFIG, DISPLAY,
# APP_LOG.

set -uo pipefail

E2E_PIDS=()

e2e_cleanup() {
  local pid
  for pid in "${E2E_PIDS[@]}"; do
    kill "$pid" 2>/dev/null && sleep 0.2
    kill -9 "$pid" 2>/dev/null
  done
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  [ -n "${E2E_DIR:-}" ] && [ -z "${E2E_KEEP:-}" ] && rm -rf "$E2E_DIR"
  return 0
}

e2e_fail() {
  echo "FAIL: $*" >&2
  if [ -n "${APP_LOG:-}" ] && [ -s "$APP_LOG" ]; then
    echo "--- program output ---" >&2
    tail -n 50 "$APP_LOG" >&2
  fi
  exit 1
}

e2e_skip() {
  echo "SKIP: $*" >&2
  exit 77
}

e2e_init() {
  local build=${1:?build directory}
  APP=${TABULO_APP:-$build/Tolvane.app/Contents/MacOS/tabulo}
  [ -x "$APP" ] || e2e_fail "no bundle executable at $APP"
  command -v Xvfb >/dev/null || e2e_skip "Xvfb is not installed"
  command -v xdotool >/dev/null || e2e_skip "xdotool is not installed"

  E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-e2e.XXXXXX")
  trap e2e_cleanup EXIT
  export HOME="$E2E_DIR/home"
  export TABULO_DATA_DIR="$E2E_DIR/data"
  export XDG_CONFIG_HOME="$HOME/.config"
  export XDG_DATA_HOME="$HOME/.local/share"
  export XDG_CACHE_HOME="$HOME/.cache"
  # The program's own lock folder keeps the run apart from any other instance of this user;
  # the runtime folder is Qt's and the session bus's, and does not decide the lock.
  export TABULO_INSTANCE_DIR="$E2E_DIR/instance"
  export XDG_RUNTIME_DIR="$E2E_DIR/run"
  unset TABULO_QA_DIR TABULO_QA_EXIT_DURING_SCROLL TABULO_QA_ANIMATION_HOLD TABULO_QA_KEEP_PREVIEW
  unset QT_QPA_PLATFORM
  # The Dock is the property-list file unless a test says otherwise, whatever docks run nearby.
  export TABULO_DOCK=plist
  # The runs read the Chinese source texts, whatever language the machine speaks (E2E_LANGUAGE
  # picks another, e.g. for screenshots in English).
  export LC_ALL=C.UTF-8
  if [ -n "${E2E_LANGUAGE:-}" ]; then export LANGUAGE=$E2E_LANGUAGE; else unset LANGUAGE; fi
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  CONFIG="$TABULO_DATA_DIR/config.json"
  APP_LOG="$E2E_DIR/app.log"
  : >"$APP_LOG"

  # Xvfb picks a free display itself and reports its number; two runs starting at the same
  # moment can still collide, so a server that does not answer is replaced. By default Xvfb
  # resets when its last client leaves and refuses connections meanwhile, so the probe below
  # would leave the program a moment in which it cannot connect: -noreset.
  local attempt i fifo="$E2E_DIR/display"
  for attempt in 1 2 3 4 5; do
    : >"$fifo"
    Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp -noreset 3>"$fifo" >"$E2E_DIR/xvfb.log" 2>&1 &
    XVFB_PID=$!
    for i in $(seq 200); do
      [ -s "$fifo" ] && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
    if [ -s "$fifo" ]; then
      export DISPLAY=":$(head -n1 "$fifo")"
      for i in $(seq 150); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
      done
    fi
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    sleep "0.$((RANDOM % 9 + 1))"
  done
  e2e_fail "Xvfb did not start"
}

e2e_start() {
  "$APP" "$@" >>"$APP_LOG" 2>&1 &
  APP_PID=$!
  E2E_PIDS+=("$APP_PID")
}

e2e_run() {
  timeout 20 "$APP" "$@" >>"$APP_LOG" 2>&1
}

e2e_alive() {
  kill -0 "$1" 2>/dev/null
}

e2e_wait_window() {
  local name=$1 seconds=${2:-10} id i
  for i in $(seq $((seconds * 10))); do
    # Titles are compared whole, so "砚舟" does not match "砚舟无法启动".
    for id in $(xdotool search --name "$name" 2>/dev/null); do
      if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$name" ] \
        && xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

e2e_wait_exit() {
  local pid=$1 seconds=${2:-10} i
  for i in $(seq $((seconds * 10))); do
    if ! e2e_alive "$pid"; then
      wait "$pid"
      EXIT_STATUS=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

e2e_screenshot() {
  xwd -root -silent | convert xwd:- "png:$1"
}

e2e_wait_width() {
  local window=$1 op=$2 want=$3 limit=$(($4 * 1000)) start w elapsed
  start=$(date +%s%3N)
  while :; do
    w=$(xwininfo -id "$window" 2>/dev/null | awk '/Width:/ {print $2}')
    elapsed=$(($(date +%s%3N) - start))
    if { [ "$op" = "=" ] && [ "$w" = "$want" ]; } || { [ "$op" = "!" ] && [ "$w" != "$want" ]; }; then
      printf '%d.%03d\n' $((elapsed / 1000)) $((elapsed % 1000))
      return 0
    fi
    [ "$elapsed" -gt "$limit" ] && return 1
    sleep 0.1
  done
}

# The left edge of the strip WINDOW, once it is WIDTH wide (5 s at the most).
e2e_strip_left() {
  e2e_wait_width "$1" = "$2" 5 >/dev/null || true
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {print $4}'
}

# The average colour ("r g b", 0-255) of a card's image area on a 1440-wide screen, cropped into
# FILE: the viewport sits 34 to 44 points below the card's top, the card hangs 6 points below the
# strip and is kept 8 points from the right edge.
e2e_card_colour() {
  xwd -root -silent | convert xwd:- -crop "300x120+$((1440 - 336 - 8 + 30))+$((24 + 6 + 60))" +repage "png:$1"
  convert "$1" -scale '1x1!' -format '%[fx:int(255*r)] %[fx:int(255*g)] %[fx:int(255*b)]' info:-
}

# A desktop entry ID (NAME, EXEC, optional ICON) in the run's own application folder, which comes
# before the system's (those serve only for icons). Its path in ENTRY_PATH.
e2e_desktop_entry() {
  local share="$E2E_DIR/share"
  mkdir -p "$share/applications" "$TABULO_DATA_DIR"
  ENTRY_PATH="$share/applications/$1"
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\n' "$2" "$3" >"$ENTRY_PATH"
  [ -z "${4:-}" ] || printf 'Icon=%s\n' "$4" >>"$ENTRY_PATH"
  export XDG_DATA_DIRS="$share:/usr/share"
}

# A profile with one pinned "auto" application, the tray sample at $1, whose strip icon yields to
# its own tray item; a slot of its own in the strip is 64 points wide.
e2e_pin_tray_sample() {
  e2e_desktop_entry tray-sample.desktop 托盘样例 "$1" folder-pictures
  cat >"$CONFIG" <<JSON
{"version": 1, "pinned": [{"id": "tray-sample.desktop", "name": "托盘样例", "path": "$ENTRY_PATH", "policy": "auto"}],
 "maxIcons": 5, "centered": false, "showRunning": false, "autoDedup": true, "dockPersistent": false}
JSON
}

# The sample reads commands on stdin and confirms each with "ok <command>". Bash keeps one
# coproc at a time.
e2e_start_tray_sample() {
  coproc SAMPLE { exec env QT_QPA_PLATFORM=xcb "$1" 托盘样例 2>>"$E2E_DIR/sample.log"; }
  E2E_PIDS+=("$SAMPLE_PID")
}

e2e_tell_sample() {
  local reply
  echo "$1" >&"${SAMPLE[1]}"
  read -r -t 10 reply <&"${SAMPLE[0]}" && [ "$reply" = "ok $1" ] || e2e_fail "the sample did not take '$1'"
}

e2e_wait_for() {
  local seconds=$1 i
  shift
  for i in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# openbox with its default settings (none of the user's), then the number of desktops asked for.
e2e_start_openbox() {
  command -v openbox >/dev/null || e2e_skip "openbox is not installed (scripts/setup)"
  mkdir -p "$XDG_CONFIG_HOME/openbox"
  openbox --sm-disable >>"$E2E_DIR/openbox.log" 2>&1 &
  E2E_PIDS+=($!)
  e2e_wait_for 10 eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' \
    || e2e_fail "openbox did not start"
  xdotool set_num_desktops "$1"
  e2e_wait_for 5 eval "[ \"\$(xdotool get_num_desktops)\" = $1 ]" || e2e_fail "openbox did not take $1 desktops"
}

# How many connections process $1 holds to this display, counted from the server's side (ss -xp):
# its sockets whose other end is the display's listening socket. Xvfb has no X-Resource.
e2e_x_connections() {
  local pid=$1 n=${DISPLAY#:} mine
  n=${n%%.*}
  mine=$(ls -l /proc/"$pid"/fd 2>/dev/null | sed -n 's/.*socket:\[\([0-9]*\)\].*/\1/p' | sort -u)
  ss -xpn 2>/dev/null | awk -v path="X11-unix/X$n" 'index($5, path) {print $8}' | sort -u |
    comm -12 - <(echo "$mine") | wc -l
}
