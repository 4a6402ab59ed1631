#!/usr/bin/env bash
# Times the Windows program under Wine, through its window, on one program:
# from the Return that confirms the program's name in the file dialog (the
# load starts) to the completion box (the drawing is saved), with "Convert"
# clicked as soon as the dialog has closed, so that the figure holds the
# load, the run and the save, as quellor-bench's "wall seconds" do. The
# quellor-bench of the Windows build cannot answer the system's file dialog
# from inside the program, as the Linux bench answers Qt's; the whole program
# is timed from outside instead. It polls every 50 ms, and the figure holds
# Wine's own delays in showing the box.
#
# usage: windows_time.sh WINE QUELLOR.exe PROGRAM.cnc
# Prints the seconds, and the process's peak resident memory as the kernel
# counts it (Wine's own share included); the drawing is PROGRAM+3D.dxf, as
# the program names it.
# Runs in a Wine prefix of WINEPREFIX, on an X display of its own.
set -euo pipefail
wine="$1" quellor="$2" program="$(realpath "$3")"
artifacts="$(mktemp -d)" work="$artifacts"
source "$(dirname "$0")/../tests/support/x11.sh"
start_xvfb 400 499
export WINEDEBUG=-all

"$wine" "$quellor" > /dev/null 2>&1 &
app_pid=$!
window="$(window_id '^Quellor 3D$' 120)" || fail "the window did not open"
xdotool mousemove --window "$window" 200 18 click 1
open_file_dialog "$window" || fail "no file dialog"
xdotool type --delay 5 "Z:$(tr / '\\' <<< "$program")"
start=$(date +%s.%N)
xdotool key Return
wait_for 20 window_gone '^Open$' || fail "the dialog did not close"
xdotool mousemove --window "$window" 37 52 click 1
title="$(basename "$quellor")"; title="${title%%.*}"
wait_for 600 window_shown "^${title}$" || fail "no completion box"
end=$(date +%s.%N)
# The Windows program is the Unix process that Wine's loader became.
peak_kib="$(sed -n 's/^VmHWM:\s*\([0-9]*\) kB/\1/p' "/proc/$app_pid/status")"
xdotool key Return
wait_for 60 eval '! kill -0 "$app_pid"' || fail "the program did not end"
app_pid=""
awk -v Start="$start" -v End="$end" -v Peak="$peak_kib" \
  'BEGIN { printf "wall seconds     %.3f\npeak memory MiB  %.1f\n", End - Start, Peak / 1024 }'
