#!/usr/bin/env bash
# Accessibility on a real X server with an accessibility bus, as a desktop
# with a screen reader runs the program, where Qt's AT-SPI bridge is active:
# first the accessibility test, which reads Qt's interfaces of each control
# and the gauge's announcements; then the real program, read and driven
# through AT-SPI by at_spi_window.py: it converts a program of four lines,
# and the drawing must be the expected one.
#
# usage: accessibility.sh ACCESSIBILITY_TEST QUELLOR FOUR_LINES.cnc EXPECTED.dxf ARTIFACT_DIR
set -euo pipefail
test_program="$1" quellor="$2" fixture="$3" expected="$4" artifacts="$5"
mkdir -p "$artifacts"
work="$(mktemp -d)"
source "$(dirname "$0")/../support/x11.sh"

start_xvfb 300 399
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QUELLOR_ACCESSIBILITY_BUS=1
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
program="$work/part.cnc"
# -p keeps the old modification time: a program modified in the last two
# seconds is loaded only once they have passed.
cp -p "$fixture" "$program"

# Qt joins the accessibility bus only once its launcher runs: asking for the
# bus's address starts it.
dbus-run-session -- bash -c '
  set -euo pipefail
  test_program="$1" quellor="$2" program="$3" artifacts="$4" script="$5"
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress > /dev/null
  QT_QPA_PLATFORM=xcb "$test_program"
  "$quellor" > "$artifacts/accessibility-quellor.log" 2>&1 &
  quellor_pid=$!
  /usr/bin/python3 "$script" "$program" || { kill "$quellor_pid"; exit 1; }
  for attempt in $(seq 200); do kill -0 "$quellor_pid" 2> /dev/null || break; sleep 0.05; done
  if kill -0 "$quellor_pid" 2> /dev/null; then
    kill "$quellor_pid"; echo "FAIL: the program did not end after the completion box" >&2; exit 1
  fi
  wait "$quellor_pid" || { echo "FAIL: the program ended with status $?" >&2; exit 1; }
' accessibility "$test_program" "$quellor" "$program" "$artifacts" "$(dirname "$0")/at_spi_window.py"
cmp "${program%.cnc}+3D.dxf" "$expected" || fail "the drawing differs from $expected"
echo "PASS: the window reads to assistive technology as it should, and a run driven through AT-SPI wrote the expected drawing"
