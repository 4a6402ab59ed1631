#!/usr/bin/env bash
# Names that reach the Windows program on its command line in UTF-16 arrive
# whole: a drawing saved under a Cyrillic and a Chinese name by
# quellor-file-check under Wine is there under that name, byte for byte, and
# loads back.
#
# usage: file_check_names.sh LAUNCHER SCRATCH
set -euo pipefail
check=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch"
for name in "деталь+3D.dxf" "零件+3D.dxf"; do
  out=$("$check" save "Z:$scratch/$name" 600 | tr -d '\r')
  [ "$out" = saved ] || { echo "save of $name: $out" >&2; exit 1; }
  [ -f "$scratch/$name" ] || { echo "no file named $name:" >&2; ls -a "$scratch" >&2; exit 1; }
  expected=$(printf 'LINE\r\n%.0s' $(seq 100))
  [ "$(cat "$scratch/$name")" = "$expected" ] || { echo "$name holds other bytes" >&2; exit 1; }
  [ "$("$check" load "Z:$scratch/$name")" = "$expected" ] || { echo "load of $name differs" >&2; exit 1; }
done
[ "$(ls -A "$scratch" | wc -l)" -eq 2 ] || { echo "files beside the drawings:" >&2; ls -A "$scratch" >&2; exit 1; }
rm -rf "$scratch"
echo "names kept"
