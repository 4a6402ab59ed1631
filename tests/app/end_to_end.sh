#!/usr/bin/env bash
# Drives the real program in a real X window, as a user does: opens a G-code
# program in the file dialog, converts it, confirms the completion box, and
# checks that the program ended and wrote the expected DXF file.
#
# usage: end_to_end.sh QUELLOR PROGRAM.cnc EXPECTED.dxf ARTIFACT_DIR
# Every step waits on a condition with a deadline; none sleeps a fixed time.
set -euo pipefail
quellor="$1" fixture="$2" expected="$3" artifacts="$4"
mkdir -p "$artifacts"
work="$(mktemp -d)"
# The program is named by the folder it is in; a space checks the path's way through the dialog.
mkdir "$work/job 7"
program="$work/job 7/$(basename "$fixture")"
cp "$fixture" "$program"
drawing="${program%.cnc}+3D.dxf"

xvfb_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs a command until it succeeds, for at most $1 seconds.
wait_for() {
  local seconds="$1"; shift
  local deadline=$((SECONDS + seconds))
  until "$@" > /dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}
window_shown() { xdotool search --onlyvisible --name "$1"; }
window_gone() { ! xdotool search --onlyvisible --name "$1"; }
has_focus() { [ "$(xdotool getwindowfocus 2> /dev/null)" = "$1" ]; }
# Clicks at X, Y in the main window until the condition that follows holds,
# at most five times: a click that reaches a window still blocked by a
# closing dialog, or not yet ready after mapping, is dropped, as a user's is.
click_until() {
  local x="$1" y="$2"; shift 2
  for attempt in 1 2 3 4 5; do
    xdotool mousemove --window "$window" "$x" "$y" click 1
    wait_for 3 "$@" && return 0
    echo "click at $x, $y had no effect; clicking again" >&2
  done
  return 1
}

# A display of our own.
for n in $(seq 90 199); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "${display:-}" ] || fail "no free display"
# -noreset: the server would otherwise reset, refusing connections for a moment, each
# time its last client (the readiness probe) disconnects.
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset > "$artifacts/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
unset QT_QPA_PLATFORM
wait_for 20 xdotool getdisplaygeometry || fail "Xvfb did not start"

"$quellor" > "$artifacts/quellor.log" 2>&1 &
app_pid=$!
wait_for 20 window_shown '^Quellor 3D$' || fail "the main window did not open"
window="$(xdotool search --onlyvisible --name '^Quellor 3D$' | head -1)"

# "Open_File" at 472, 8, size 75 x 25.
click_until 509 20 window_shown '^Open$' || fail "the file dialog did not open"
dialog="$(xdotool search --onlyvisible --name '^Open$' | head -1)"
# Keys go to the window with the input focus: the dialog takes it once shown.
wait_for 20 has_focus "$dialog" || fail "the file dialog did not get the focus"
typed=""
for attempt in 1 2 3; do
  xdotool key ctrl+a
  xdotool type --delay 2 "$program"
  xdotool key Return
  if wait_for 5 window_gone '^Open$'; then typed=yes; break; fi
  echo "the dialog stayed open after typing the name; typing it again" >&2
done
[ -n "$typed" ] || fail "the file dialog did not close"

# "Convert" at 0, 40, size 75 x 25.
title="$(basename "$quellor")"; title="${title%%.*}"
click_until 37 52 window_shown "^${title}$" || fail "no completion box"
import -window root "$artifacts/end_to_end_screen.png"
import -window "$window" "$artifacts/end_to_end_window.png"
xdotool key Return

deadline=$((SECONDS + 20))
while kill -0 "$app_pid" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || fail "the program did not end after the completion box"
  sleep 0.05
done
wait "$app_pid" || fail "the program ended with status $?"
app_pid=""

cmp "$drawing" "$expected" || fail "the DXF file differs from $expected"
echo "PASS: $drawing is $(wc -c < "$drawing") bytes, as expected; screenshots in $artifacts"
