#!/usr/bin/env bash
# Runs the accessibility test on a real X server with an accessibility bus,
# as a desktop with a screen reader runs the program: Qt's AT-SPI bridge is
# then active and the gauge's announcements reach it.
#
# usage: accessibility.sh ACCESSIBILITY_TEST ARTIFACT_DIR
set -euo pipefail
test_program="$1" artifacts="$2"
mkdir -p "$artifacts"
work="$(mktemp -d)"
source "$(dirname "$0")/../support/x11.sh"

start_xvfb 300 399
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QUELLOR_ACCESSIBILITY_BUS=1
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
# Qt joins the accessibility bus only once its launcher runs: ask for the
# bus's address first, which starts it.
dbus-run-session -- sh -c '
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress > /dev/null &&
  exec "$0"' "$test_program"
