#!/usr/bin/env bash
# The Windows build converts every golden program of tests/data into its
# golden drawing, byte for byte: the Windows quellor-bench under Wine, which
# converts through the Win32 window's own handlers and the system's file
# dialog, as the program does. The Linux build's suites hold the same pairs.
#
# usage: windows_golden.sh WINE QUELLOR-BENCH.exe DATA_DIR ARTIFACT_DIR WINEPREFIX
# The prefix is the window test's own (tests/app/windows_end_to_end.sh), made
# here if that test has not run yet: the dialog needs Wine's desktop, which a
# prefix gives the display of the first program that starts in it.
set -euo pipefail
wine="$1" bench="$2" data="$3" artifacts="$4"
export WINEPREFIX="$(realpath -m "$5")"
export WINEDEBUG="${WINEDEBUG:--all}"
mkdir -p "$artifacts"
work="$(mktemp -d)"

source "$(dirname "$0")/../support/x11.sh"
start_wine_desktop "$wine"

status=0 pairs=0
for golden in "$data"/*.dxf; do
  name="$(basename "$golden" .dxf)"
  [ -f "$data/$name.cnc" ] || continue
  pairs=$((pairs + 1))
  cp "$data/$name.cnc" "$work/"
  # A program modified in the last two seconds is loaded only once they have passed.
  touch -d "-1 minute" "$work/$name.cnc"
  if ! timeout 120 "$wine" "$bench" "$(windows_path "$work/$name.cnc")" > "$work/$name.out" 2>&1; then
    echo "FAIL: $name: the bench failed: $(head -3 "$work/$name.out")"; status=1
  elif ! cmp -s "$work/$name+3D.dxf" "$golden"; then
    echo "FAIL: $name: the drawing differs from $golden"; status=1
  else
    echo "ok: $name+3D.dxf is the golden drawing byte for byte"
  fi
done
[ "$pairs" -gt 0 ] || fail "no golden pair in $data"
exit $status
