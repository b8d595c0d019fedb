#!/usr/bin/env bash
# The endurance run: under openbox, hundreds of windows of separate processes open, close,
# rename themselves and change class while the pointer opens a hover card CYCLES times, and
# applications on the session bus keep changing their launcher entries' counts, progress and
# urgency (one of them leaving the bus and coming back now and then). Samples
# the bundle's resident memory, descriptors, threads and X resources (xrestop) and prints a
# verdict: X resources and descriptors back to their baseline, resident memory growing less than
# 4 KiB per card cycle after the warm-up, and the strip showing exactly the real windows' apps at
# the end. Exits 1 when the verdict fails.
# Usage: bench/soak/soak.sh [BUILD_DIR] [CYCLES] [WINDOWS_ALIVE]   (defaults: build, 1000, 40)
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/bench/idle/lib.sh"
build=${1:-$root/build}
cycles=${2:-1000}
alive=${3:-40}
warmup=$(( cycles / 10 < 20 ? 20 : cycles / 10 ))
win=$build/bench/soak/soak_window
emitter=$build/tests/e2e/launcher_emitter
for f in "$win" "$emitter"; do
  [ -x "$f" ] || { echo "build first (ninja -C $build soak_window launcher_emitter): $f" >&2; exit 1; }
done
for tool in openbox xrestop xdotool xwininfo dbus-daemon; do
  command -v $tool >/dev/null || { echo "$tool is not installed (scripts/setup)" >&2; exit 1; }
done
bench_init "$build"
# bench_init gave the run a session bus of its own; the launcher entries need it.
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "no session bus for the run" >&2; exit 1; }

# Two pinned applications and room for every running one, so the strip's width counts them.
apps=$XDG_DATA_DIRS/applications
entry() { printf '{"id":"%s.desktop","name":"Bench %s","path":"%s/%s.desktop","policy":"auto"}' "$1" "${1#bench}" "$apps" "$1"; }
printf '{"version":1,"pinned":[%s,%s],"hasUndo":false,"maxIcons":12,"centered":false,"showRunning":true,"autoDedup":true,"dockPersistent":false}' \
  "$(entry bench1)" "$(entry bench2)" >"$TABULO_DATA_DIR/config.json"

bench_start openbox
sleep 1
bench_start "$APP"; app=$STARTED
strip=""
for _ in $(seq 200); do
  for id in $(xdotool search --name '^Tolvane$' 2>/dev/null); do
    xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && strip=$id
  done
  [ -n "$strip" ] && break
  sleep 0.1
done
[ -n "$strip" ] || { echo "the strip did not appear" >&2; exit 1; }
width() { xwininfo -id "$strip" | awk '/Width:/ {print $2}'; }
left() { xwininfo -id "$strip" | awk '/Absolute upper-left X:/ {print $4}'; }
# The width once it has held still for a second.
settled_width() {
  local last="" now i
  for i in $(seq 40); do
    now=$(width)
    [ "$now" = "$last" ] && { echo "$now"; return; }
    last=$now
    sleep 1
  done
  echo "$now"
}
sleep 3
pinned_width=$(settled_width)

# What stays through the run: a pinned application running, an unpinned one with an entry and
# one with none. The strip shows two more slots than the pinned ones alone.
bench_start "$win" bench1 0; bench_start "$win" bench5 0; bench_start "$win" soakend 0
start_width=$(settled_width)
slot=$(( (start_width - pinned_width) / 2 ))

# Our X clients: the connection that owns the strip, and those with no window of their own (the
# window reader, the capture connection), which xrestop names "<unknown>"; the server's own
# client has base 0. Prints the sum of their resources.
x_resources() {
  local base
  base=$(printf '0x%x' $(( strip & ~0x1fffff )))
  xrestop -b -m 1 2>/dev/null | awk -v base="$base" '
    / - .* \( PID: / { name = $0; sub(/^[0-9]+ - /, "", name); sub(/ \( PID:.*/, "", name); ours = 0; next }
    /res_base/ { ours = ($3 == base) || (name == "<unknown>" && $3 != "0"); next }
    ours && /(windows|GCs|fonts|pixmaps|pictures|glyphsets|colormaps|passive grabs|cursors|unknowns)[ ]*:/ {
      total += $NF }
    END { print total + 0 }'
}
sample() {
  printf '%s %s %s %s %s\n' "$1" "$(rss_kb "$app")" "$(ls /proc/"$app"/fd | wc -l)" \
    "$(ls /proc/"$app"/task | wc -l)" "$(x_resources)"
}

# Churn: keeps about WINDOWS_ALIVE short-lived windows, each its own process.
churn() {
  local made=0 classes=(bench3 bench4 bench6 bench7 bench8 soak1 soak2 soak3 soak4 soak5) life rename next
  while [ ! -e "$BENCH_DIR/stop" ]; do
    life=$(( 2000 + RANDOM % 14000 ))
    rename=$(( 300 + RANDOM % 1200 ))
    next=""
    [ $(( RANDOM % 4 )) -eq 0 ] && next=${classes[RANDOM % ${#classes[@]}]}
    "$win" "${classes[RANDOM % ${#classes[@]}]}" "$life" "$rename" $next >/dev/null 2>&1 &
    made=$((made + 1))
    echo "$made" >"$BENCH_DIR/made"
    # A window lives 9 s on average: one every 9/ALIVE s keeps about ALIVE open.
    sleep "$(awk -v n="$alive" -v r=$RANDOM 'BEGIN { printf "%.3f", 9 / n * (0.8 + 0.4 * r / 32768) }')"
  done
  wait
}

# Launcher entries: an application that stays on the bus for the whole run sets counts, progress
# and urgency on the running pinned application (the icon whose card opens) and the running
# unpinned one; another sets counts on the pinned application that does not run and leaves the
# bus after 10-60 updates, its marks going with it, then comes back. An update every 0.1-0.3 s.
# Counts of updates sent go to BENCH_DIR/updates.<name>, rejoins to BENCH_DIR/rejoins; each
# leaves BENCH_DIR/finished.<name> when it ran until told to stop.
emitter_up() {
  coproc EMITTER { exec "$emitter" 2>>"$BENCH_DIR/emitter.log"; }
  local line=""
  read -r -t 15 line <&"${EMITTER[0]}" || true
  [ "$line" = ready ] || { echo "a launcher emitter did not start" >&2; return 1; }
}
tell() {
  local line=""
  echo "$1" >&"${EMITTER[1]}"
  read -r -t 10 line <&"${EMITTER[0]}" || true
  [ "$line" = ok ] || { echo "the launcher emitter did not take '$1'" >&2; return 1; }
}
emitter_down() {
  local pid=$EMITTER_PID
  tell quit || true
  wait "$pid" 2>/dev/null || true
}
# Replaced whole, so the progress line never reads a file half written.
tally() { echo "$2" >"$BENCH_DIR/.updates.$1" && mv "$BENCH_DIR/.updates.$1" "$BENCH_DIR/updates.$1"; }
pause() { sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.3f", 0.1 + 0.2 * r / 32768 }')"; }
steady_emitter() {
  local sent=0 count
  emitter_up || return 1
  while [ ! -e "$BENCH_DIR/stop" ]; do
    count=$(( RANDOM % 150 ))
    case $(( RANDOM % 6 )) in
      0) tell "application://bench1.desktop count=$count count-visible=true" ;;
      1) tell "application://bench1.desktop count-visible=$([ $(( RANDOM % 2 )) -eq 0 ] && echo true || echo false)" ;;
      2) tell "application://bench1.desktop progress=0.$(( RANDOM % 100 )) progress-visible=true" ;;
      3) tell "application://bench1.desktop progress-visible=false urgent=$([ $(( RANDOM % 3 )) -eq 0 ] && echo true || echo false)" ;;
      4) tell "application://bench5.desktop count=$count count-visible=true progress=0.$(( RANDOM % 100 )) progress-visible=true" ;;
      5) tell "application://bench5.desktop count-visible=false progress-visible=false" ;;
    esac || break
    sent=$((sent + 1))
    tally steady "$sent"
    pause
  done
  emitter_down
  [ -e "$BENCH_DIR/stop" ] && touch "$BENCH_DIR/finished.steady"
}
coming_and_going() {
  local sent=0 rejoins=0 left
  while [ ! -e "$BENCH_DIR/stop" ]; do
    emitter_up || return 1
    left=$(( 10 + RANDOM % 51 ))
    while [ "$left" -gt 0 ] && [ ! -e "$BENCH_DIR/stop" ]; do
      tell "application://bench2.desktop count=$(( RANDOM % 1200 )) count-visible=true" || { emitter_down; return 1; }
      sent=$((sent + 1)) left=$((left - 1))
      tally going "$sent"
      pause
    done
    emitter_down
    [ -e "$BENCH_DIR/stop" ] && break
    rejoins=$((rejoins + 1))
    echo "$rejoins" >"$BENCH_DIR/rejoins"
    sleep 1
  done
  touch "$BENCH_DIR/finished.going"
}
updates() { cat "$BENCH_DIR"/updates.* 2>/dev/null | awk '{ n += $1 } END { print n + 0 }'; }

# One card cycle: rest on the icon of the pinned application that always runs until its card
# shows (at most 2 s), then leave until it closes (at most 2 s). The strip's other slots churn.
base_windows=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l)
cards=0
ms() { date +%s%3N; }
card_windows() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | wc -l; }
card_cycle() {
  local until
  xdotool mousemove $(( $(left) + 6 + 14 )) 12
  until=$(( $(ms) + 2000 ))
  while [ "$(ms)" -lt "$until" ]; do
    [ "$(card_windows)" -gt "$base_windows" ] && { cards=$((cards + 1)); break; }
    sleep 0.05
  done
  xdotool mousemove 300 700
  until=$(( $(ms) + 2000 ))
  while [ "$(ms)" -lt "$until" ] && [ "$(card_windows)" -gt "$base_windows" ]; do sleep 0.05; done
}

load() {
  churn & churner=$!
  steady_emitter & steady=$!
  coming_and_going & going=$!
}
quiet() {
  touch "$BENCH_DIR/stop"
  wait "$churner" "$steady" "$going" 2>/dev/null || true
  rm -f "$BENCH_DIR/stop"
  sleep 5
}

echo "soak: $cycles card cycles ($warmup of warm-up), about $alive windows alive, load average $(cut -d' ' -f1-3 /proc/loadavg)"
load
for i in $(seq 1 "$warmup"); do card_cycle "$i"; done
quiet
baseline=$(sample 0)
echo "baseline after warm-up (cycle rss_kb fds threads x_resources): $baseline"
: >"$BENCH_DIR/samples"
rm -f "$BENCH_DIR"/updates.* "$BENCH_DIR"/finished.* "$BENCH_DIR/rejoins"
load
started=$(date +%s)
for i in $(seq 1 "$cycles"); do
  card_cycle "$i"
  [ $(( i % 10 )) -eq 0 ] && sample "$i" >>"$BENCH_DIR/samples"
  [ $(( i % 50 )) -eq 0 ] && echo "  $(tail -n1 "$BENCH_DIR/samples")   windows made $(cat "$BENCH_DIR/made" 2>/dev/null), updates $(updates)"
done
quiet
final=$(sample "$cycles")
end_width=$(settled_width)
minutes=$(( ($(date +%s) - started + 59) / 60 ))

echo "end (cycle rss_kb fds threads x_resources):        $final"
echo "windows made $(cat "$BENCH_DIR/made" 2>/dev/null), cards seen open $cards of $((cycles + warmup)) cycles, $minutes min"
echo "launcher-entry updates sent $(updates) ($(cat "$BENCH_DIR/updates.going" 2>/dev/null || echo 0) by the application that left the bus and came back $(cat "$BENCH_DIR/rejoins" 2>/dev/null || echo 0) times)"
read -r _ rss0 fd0 th0 x0 <<<"$baseline"
read -r _ rss1 fd1 th1 x1 <<<"$final"
slope=$(awk '{ n++; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2 }
  END { d = n * sxx - sx * sx; printf "%.2f", (n > 1 && d != 0) ? (n * sxy - sx * sy) / d : 0 }' "$BENCH_DIR/samples")
verdict=pass
check() { if [ "$2" = ok ]; then echo "  ok    $1"; else echo "  FAIL  $1"; verdict=fail; fi; }
echo "verdict:"
check "X resources $x1, baseline $x0" "$([ "$x1" -le "$x0" ] && echo ok)"
check "descriptors $fd1, baseline $fd0" "$([ "$fd1" -le "$fd0" ] && echo ok)"
echo "  info  threads $th1, baseline $th0; resident $rss1 KiB, baseline $rss0 KiB"
check "resident memory slope $slope KiB per card cycle (limit 4)" "$(awk -v s="$slope" 'BEGIN { if (s < 4) print "ok" }')"
check "strip $end_width wide at the end, $start_width with the same windows at the start ($pinned_width pinned alone, slot $slot)" \
  "$([ "$end_width" = "$start_width" ] && [ "$slot" -gt 0 ] && echo ok)"
check "both launcher emitters sent updates until the end" \
  "$([ -e "$BENCH_DIR/finished.steady" ] && [ -e "$BENCH_DIR/finished.going" ] && echo ok)"
check "program alive" "$(kill -0 "$app" 2>/dev/null && echo ok)"
echo "soak: $verdict"
[ "$verdict" = pass ]
