#!/usr/bin/env bash
# A program built for another architecture, run under its emulator, writes
# the build machine's drawings byte for byte: the bench of each build
# generates a program of 100,000 lines (the same bytes from both) and
# converts it; the cross build converts it once more with 16 KiB pages, as
# the kernel of a Raspberry Pi 5 has them (QEMU_PAGESIZE).
#
# usage: same_drawing_as_native.sh NATIVE_BENCH CROSS_BENCH
set -euo pipefail
native="$1" cross="$2"
if [ ! -x "$native" ]; then
  echo "SKIP: no bench of the build machine's own at $native: build the default preset first"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/native" "$work/cross" "$work/pages"
"$native" --generate 100000 "$work/native/part.cnc" > /dev/null
"$cross" --generate 100000 "$work/cross/part.cnc" > /dev/null
cmp "$work/native/part.cnc" "$work/cross/part.cnc" || { echo "FAIL: the generated programs differ"; exit 1; }
# -p keeps the program's time: a program modified in the last two seconds is
# loaded only once they have passed.
cp -p "$work/native/part.cnc" "$work/pages/part.cnc"
"$native" "$work/native/part.cnc" > /dev/null
"$cross" "$work/cross/part.cnc" > /dev/null
QEMU_PAGESIZE=16384 "$cross" "$work/pages/part.cnc" > /dev/null
drawing="part+3D.dxf"
cmp "$work/native/$drawing" "$work/cross/$drawing" || { echo "FAIL: the drawings differ"; exit 1; }
cmp "$work/native/$drawing" "$work/pages/$drawing" || { echo "FAIL: the drawing with 16 KiB pages differs"; exit 1; }
echo "PASS: the same program ($(stat -c %s "$work/native/part.cnc") bytes) and the same drawing" \
     "($(stat -c %s "$work/native/$drawing") bytes), also with 16 KiB pages"
