# Helpers for end-to-end runs under a headless sway. sway refuses to run as root, and CI runs as
# root: the compositor, the program and its clients run as an unprivileged user (nobody unless
# SWAY_UID says otherwise) in a scratch folder that user owns, with a copy of the bundle in it
# (the build folder may sit under a home the user cannot enter). Source it, then call
# sway_init "$1" (the build directory).
#
#   sway_init BUILD_DIR [OUTPUT_SIZE]   scratch folder, HOME and XDG dirs, headless sway; cleanup trap
#   sway_as_user COMMAND...             runs COMMAND as the user inside the session
#   sway_msg ARGS...                    swaymsg as the user
#   sway_start_app [ARGS...]            starts the bundle's copy in the background; APP_PID, APP_LOG
#   sway_start_client APP_ID [TITLE]    starts `foot -a APP_ID` (pid in CLIENT_PID) until killed
#   sway_start_input BUILD_DIR          gives the seat a pointer and a keyboard (headless sway has
#                                       none, and without them `seat … cursor` reaches no client);
#                                       sway_key CODE presses a key, sway_wheel N turns the wheel
#   sway_wait_for SECONDS COMMAND...    runs COMMAND every 0.1 s until it succeeds
#   sway_fail MESSAGE / sway_skip MESSAGE
#
# Variables after sway_init: SWAY_DIR, APP, HOME (the user's), XDG_RUNTIME_DIR, WAYLAND_DISPLAY,
# SWAYSOCK, TABULO_DATA_DIR, CONFIG. The program's single-instance lock is the run's own
# (TABULO_INSTANCE_DIR): every run is the same user, whose lock would otherwise hand a second
# run's program over to the first one's.

set -uo pipefail

SWAY_PIDS=()
SWAY_UID=${SWAY_UID:-65534}
SWAY_GID=${SWAY_GID:-65534}

sway_cleanup() {
  local pid
  for pid in "${SWAY_PIDS[@]}"; do
    kill "$pid" 2>/dev/null
  done
  sleep 0.2
  for pid in "${SWAY_PIDS[@]}"; do
    kill -9 "$pid" 2>/dev/null
  done
  [ -n "${SWAY_DIR:-}" ] && [ -z "${E2E_KEEP:-}" ] && rm -rf "$SWAY_DIR"
  return 0
}

sway_fail() {
  echo "FAIL: $*" >&2
  if [ -n "${APP_LOG:-}" ] && [ -s "$APP_LOG" ]; then
    echo "--- program output ---" >&2
    tail -n 50 "$APP_LOG" >&2
  fi
  if [ -n "${SWAY_DIR:-}" ] && [ -s "$SWAY_DIR/sway.log" ]; then
    echo "--- sway output ---" >&2
    grep -v -e drmGetDevices -e drm_lease -e Xwayland "$SWAY_DIR/sway.log" | tail -n 20 >&2
  fi
  exit 1
}

sway_skip() {
  echo "SKIP: $*" >&2
  exit 77
}

sway_wait_for() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.1
  done
}

# The session's environment, for env -i: nothing of the caller's leaks in (no DISPLAY, so
# nothing can fall back to an X server).
sway_env() {
  local vars=(PATH=/usr/local/bin:/usr/bin:/bin HOME="$HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR"
              XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
              LC_ALL=${LC_ALL:-C.UTF-8} TABULO_DATA_DIR="$TABULO_DATA_DIR" TABULO_DOCK=plist
              TABULO_INSTANCE_DIR="$SWAY_DIR/instance")
  [ -n "${WAYLAND_DISPLAY:-}" ] && vars+=(WAYLAND_DISPLAY="$WAYLAND_DISPLAY")
  [ -n "${SWAYSOCK:-}" ] && vars+=(SWAYSOCK="$SWAYSOCK")
  [ -n "${LANGUAGE:-}" ] && vars+=(LANGUAGE="$LANGUAGE")
  printf '%s\n' "${vars[@]}"
}

sway_as_user() {
  local vars
  mapfile -t vars < <(sway_env)
  (cd "$SWAY_DIR" && exec setpriv --reuid="$SWAY_UID" --regid="$SWAY_GID" --clear-groups env -i "${vars[@]}" "$@")
}

sway_msg() { sway_as_user swaymsg "$@"; }

sway_init() {
  local build=${1:?build directory}
  local size=${2:-1280x800}
  command -v sway >/dev/null || sway_skip "sway is not installed"
  command -v setpriv >/dev/null || sway_skip "setpriv is not installed"
  local source_app=${TABULO_APP_BUNDLE:-$build/Tolvane.app}
  [ -x "$source_app/Contents/MacOS/tabulo" ] || sway_fail "no bundle at $source_app"

  SWAY_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-sway.XXXXXX")
  trap sway_cleanup EXIT
  chmod 755 "$SWAY_DIR"
  export HOME="$SWAY_DIR/home"
  export XDG_RUNTIME_DIR="$SWAY_DIR/run"
  export TABULO_DATA_DIR="$SWAY_DIR/data"
  CONFIG="$TABULO_DATA_DIR/config.json"
  mkdir -p "$HOME/.config" "$HOME/.local/share/applications" "$HOME/.cache" "$XDG_RUNTIME_DIR" "$TABULO_DATA_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  cp -a "$source_app" "$SWAY_DIR/Tolvane.app"
  APP="$SWAY_DIR/Tolvane.app/Contents/MacOS/tabulo"
  cat > "$SWAY_DIR/sway.conf" <<EOF
output HEADLESS-1 resolution $size position 0 0
default_border none
default_floating_border none
focus_follows_mouse no
seat seat0 fallback true
EOF
  chown -R "$SWAY_UID:$SWAY_GID" "$SWAY_DIR"

  unset WAYLAND_DISPLAY SWAYSOCK
  local vars
  mapfile -t vars < <(sway_env)
  (cd "$SWAY_DIR" && exec setpriv --reuid="$SWAY_UID" --regid="$SWAY_GID" --clear-groups \
     env -i "${vars[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
     sway -c "$SWAY_DIR/sway.conf") > "$SWAY_DIR/sway.log" 2>&1 &
  SWAY_PIDS+=($!)
  sway_wait_for 10 compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" >/dev/null || sway_fail "sway did not start"
  export SWAYSOCK
  SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -n 1)
  export WAYLAND_DISPLAY=wayland-1
  sway_wait_for 10 test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" || sway_fail "sway made no Wayland socket"
  sway_wait_for 10 sway_msg -t get_version >/dev/null || sway_fail "sway does not answer"
}

# Two pinned applications, alpha and beta, each a foot client of that app id: their desktop
# entries in APPS, the profile in CONFIG, running applications shown when SHOW_RUNNING is true.
sway_pin_two_foot_apps() { # APPS CONFIG SHOW_RUNNING
  local apps=${1:?} config=${2:?} id
  mkdir -p "$apps"
  for id in alpha beta; do
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=foot -a %s\nIcon=utilities-terminal\n' "$id" "$id" \
      >"$apps/$id.desktop"
  done
  cat >"$config" <<JSON
{"version": 1, "pinned": [{"id": "alpha.desktop", "name": "alpha", "path": "$apps/alpha.desktop", "policy": "always"},
  {"id": "beta.desktop", "name": "beta", "path": "$apps/beta.desktop", "policy": "always"}],
 "maxIcons": 5, "centered": false, "showRunning": ${3:?}, "autoDedup": true, "dockPersistent": false}
JSON
}

sway_start_app() {
  APP_LOG="$SWAY_DIR/app.log"
  local vars
  mapfile -t vars < <(sway_env)
  # A plain command, so that $! is the program itself (setpriv and env exec it).
  setpriv --reuid="$SWAY_UID" --regid="$SWAY_GID" --clear-groups env -i -C "$SWAY_DIR" "${vars[@]}" "$APP" "$@" \
    >> "$APP_LOG" 2>&1 &
  APP_PID=$!
  SWAY_PIDS+=("$APP_PID")
}

sway_start_client() {
  local id=${1:?app id} title=${2:-$1}
  local vars
  mapfile -t vars < <(sway_env)
  setpriv --reuid="$SWAY_UID" --regid="$SWAY_GID" --clear-groups env -i -C "$SWAY_DIR" "${vars[@]}" \
    foot -a "$id" -T "$title" sh -c 'sleep 600' >/dev/null 2>&1 &
  CLIENT_PID=$!
  SWAY_PIDS+=("$CLIENT_PID")
}

sway_start_input() {
  local build=${1:?build directory}
  [ -x "$build/tests/e2e/virtual_input" ] || sway_fail "no virtual_input in $build"
  cp "$build/tests/e2e/virtual_input" "$SWAY_DIR/virtual_input"
  mkfifo "$SWAY_DIR/input.fifo"
  chown "$SWAY_UID:$SWAY_GID" "$SWAY_DIR/virtual_input" "$SWAY_DIR/input.fifo"
  sway_as_user sh -c 'exec ./virtual_input < input.fifo' > "$SWAY_DIR/input.log" 2>&1 &
  SWAY_PIDS+=($!)
  exec 9>"$SWAY_DIR/input.fifo"
  sway_wait_for 5 grep -q ready "$SWAY_DIR/input.log" || sway_fail "the virtual pointer did not start"
}

sway_key() { echo "key $1" >&9; }
sway_wheel() { echo "wheel $1" >&9; }
