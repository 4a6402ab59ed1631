#!/usr/bin/env bash
# Drives the Windows program under Wine in a real X window, as a user does:
# clicks into the window, presses "Open_File" with the keyboard (Tab,
# Return), types the program's path into the system's file dialog, presses
# "Convert", confirms the completion box and checks that the program ended
# and wrote the expected DXF file, byte for byte. Three runs:
#   1. a program in a folder with a space in its name;
#   2. a program whose folder and name are Cyrillic;
#   3. a program whose drawing's name is taken by a folder: the save fails,
#      the error box (with the stop icon) says so, the window stays, and a
#      second program chosen in it converts; the folder is left as it was;
#   4. a program chosen, then the window closed (Alt+F4): the program ends
#      and writes nothing.
#
# usage: windows_end_to_end.sh WINE QUELLOR.exe DATA_DIR ARTIFACT_DIR WINEPREFIX
# Every step waits on a condition with a deadline; none sleeps a fixed time.
# The windows run in a Wine prefix of this test's own, made on its first run
# (a minute): Wine's desktop takes the display of the first program that
# starts in a prefix, and the other tests' programs start without one. Its
# Wine server and every program in it stop with the test.
set -euo pipefail
wine="$1" quellor="$2" data="$3" artifacts="$4"
export WINEPREFIX="$(realpath -m "$5")"
mkdir -p "$artifacts"
work="$(mktemp -d)"
export WINEDEBUG="${WINEDEBUG:--all}"

source "$(dirname "$0")/../support/x11.sh"
# A failure keeps a picture of the screen.
fail() {
  [ -n "${DISPLAY:-}" ] && import -window root "$artifacts/windows_failure.png" 2>/dev/null
  echo "FAIL: $*" >&2
  exit 1
}

ended() { ! kill -0 "$app_pid" 2>/dev/null; }
# The colours of a picture as "RRGGBB count" lines, from its histogram.
colours_of() {
  convert "$1" -depth 8 -format %c histogram:info:- |
    sed -n 's/^ *\([0-9]*\):.*#\([0-9A-Fa-f]\{6\}\).*/\2 \1/p'
}
# Red pixels in a window: Wine's stop icon is a red disc, the only red that
# a box of the program shows.
red_pixels() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$1")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/box.png"
  # Counted from the colour histogram: ImageMagick 7's -fx also prints a
  # word of its own.
  colours_of "$work/box.png" | {
    local total=0 hex count
    while read -r hex count; do
      if (( 16#${hex:0:2} > 153 && 16#${hex:2:2} < 77 && 16#${hex:4:2} < 77 )); then
        total=$((total + count))
      fi
    done
    echo "$total"
  }
}

start_wine_desktop "$wine"
title="$(basename "$quellor")"; title="${title%%.*}"

# Starts the program and waits for its window; a click in the edit box (at
# 8, 8, size 449 x 21) gives it the keyboard, which no window manager does.
start() {
  "$wine" "$quellor" > "$artifacts/windows-quellor-$1.log" 2>&1 &
  app_pid=$!
  window="$(window_id '^Quellor 3D$' 120)" || fail "the main window did not open"
  xdotool mousemove --window "$window" 200 18 click 1
}
# Presses "Open_File" from the keyboard: Tab from the edit box, then Return;
# types the path into the dialog's name box and confirms it with Return.
choose() {
  open_file_dialog "$window" || fail "Return on Open_File did not open the file dialog"
  [ -n "${2:-}" ] && import -window root "$artifacts/windows_$2.png"
  if ! LC_ALL=C grep -q '[^ -~]' <<< "$1"; then
    xdotool type --delay 5 "$1"
    xdotool key Return
  else
    # xdotool types only the keys of the X keyboard's layout into Wine: a
    # name in another script is pasted, as a user pastes a copied path.
    # xclip serves every request until the dialog has taken the name: Wine
    # may ask what the clipboard holds as soon as its owner changes, before
    # the paste asks for the text itself.
    printf '%s' "$1" | xclip -selection clipboard -quiet > /dev/null 2>&1 &
    local clip_pid=$!
    clipboard_holds() { [ "$(xclip -selection clipboard -o 2> /dev/null)" = "$1" ]; }
    wait_for 10 clipboard_holds "$1" || fail "the clipboard did not take the name"
    xdotool key ctrl+v
    xdotool key Return
    # On a busy machine the paste can reach the dialog before its name box
    # takes keys, and the dialog stays open with no name: the name box's
    # text is replaced by a paste once more.
    for attempt in 1 2; do
      wait_for 5 window_gone '^Open$' && break
      echo "the file dialog is still open after the paste; pasting again" >&2
      xdotool key ctrl+a ctrl+v Return
    done
  fi
  wait_for 20 window_gone '^Open$' || fail "the file dialog did not take $1"
  [ -n "${clip_pid:-}" ] && kill "$clip_pid" 2> /dev/null
  return 0
}
# Clicks "Convert" (at 0, 40, size 75 x 25) and waits for a box.
convert_program() {
  xdotool mousemove --window "$window" 37 52 click 1
  box="$(window_id "^${title}$" 60)" || fail "no box after Convert"
}
# The colours of the gauge (at 80, 40, size 457 x 25 in the window's client
# area) as "colour count" lines: the window's top left is its client area's.
gauge_colours() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  import -window root -crop "457x25+$((X + 80))+$((Y + 40))" +repage "$work/gauge.png"
  colours_of "$work/gauge.png"
}
count_of() { awk -v Colour="$1" '$1 == Colour { print $2 }' <<< "$2" | grep . || echo 0; }
# Confirms the completion box and waits for the program to end.
finish() {
  # A full gauge: blue inside a black frame, its "100%" in blue's inverse.
  local colours
  colours="$(gauge_colours)"
  [ "$(count_of 0000FF "$colours")" -gt 9000 ] && [ "$(count_of 000000 "$colours")" -ge 960 ] &&
    [ "$(count_of FFFF00 "$colours")" -gt 20 ] && [ "$(count_of FFFFFF "$colours")" -eq 0 ] ||
    fail "the full gauge shows: $(tr '\n' ' ' <<< "$colours")"
  [ "$(red_pixels "$box")" -eq 0 ] || { import -window root "$artifacts/windows_unexpected_$1.png"; fail "the completion box shows an icon"; }
  import -window root "$artifacts/windows_$1.png"
  xdotool key Return
  wait_for 30 ended || fail "the program did not end after the completion box"
  wait "$app_pid" || fail "the program ended with status $?"
  app_pid=""
}

# 1. A folder with a space in its name.
mkdir "$work/job 7"
cp -p "$data/leading_lines.cnc" "$work/job 7/part.cnc"
start first
choose "$(windows_path "$work/job 7/part.cnc")" dialog
convert_program
finish done
cmp "$work/job 7/part+3D.dxf" "$data/leading_lines.dxf" || fail "the drawing differs from leading_lines.dxf"

# 2. Cyrillic names, pasted into the dialog.
mkdir "$work/детали"
cp -p "$data/scanner_walk.cnc" "$work/детали/деталь.cnc"
start cyrillic
choose "$(windows_path "$work/детали/деталь.cnc")"
convert_program
finish cyrillic
cmp "$work/детали/деталь+3D.dxf" "$data/scanner_walk.dxf" || fail "the Cyrillic program's drawing differs"

# 3. The drawing's name is a folder's: the error box, then a good program.
mkdir "$work/bad" "$work/bad/fail+3D.dxf"
cp -p "$data/four_lines.cnc" "$work/bad/fail.cnc"
cp -p "$data/four_lines.cnc" "$work/bad/good.cnc"
start failure
choose "$(windows_path "$work/bad/fail.cnc")"
convert_program
[ "$(red_pixels "$box")" -gt 20 ] || fail "the error box shows no stop icon"
import -window root "$artifacts/windows_error.png"
xdotool key Return
wait_for 10 window_gone "^${title}$" || fail "Return did not close the error box"
ended && fail "the program ended after a failed save"
[ -d "$work/bad/fail+3D.dxf" ] && [ -z "$(ls -A "$work/bad/fail+3D.dxf")" ] ||
  fail "the folder that had the drawing's name changed"
[ "$(ls -A "$work/bad" | sort | tr '\n' ' ')" = "fail+3D.dxf fail.cnc good.cnc " ] ||
  fail "the failed save left files behind: $(ls -A "$work/bad")"
xdotool mousemove --window "$window" 200 18 click 1
choose "$(windows_path "$work/bad/good.cnc")"
convert_program
finish after_failure
cmp "$work/bad/good+3D.dxf" "$data/four_lines.dxf" || fail "the drawing after the failed save differs"

# 4. Closing the window ends the program without a word and writes nothing.
mkdir "$work/closed"
cp -p "$data/four_lines.cnc" "$work/closed/part.cnc"
start closed
choose "$(windows_path "$work/closed/part.cnc")"
xdotool mousemove --window "$window" 200 18 click 1
xdotool key alt+F4
wait_for 30 ended || fail "the program did not end when its window was closed"
wait "$app_pid" || fail "the program ended with status $?"
app_pid=""
[ "$(ls -A "$work/closed")" = "part.cnc" ] || fail "closing the window wrote: $(ls -A "$work/closed")"

echo "PASS: four runs under Wine; screenshots in $artifacts"
