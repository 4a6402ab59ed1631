#!/usr/bin/env bash
# Converts milling programs with the program's own code and opens each drawing
# with a real DXF reader: a generated CAM program, lines in the shapes that
# CAM systems, slicers and controllers write, and programs of random words.
set -euo pipefail
bench="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bench" --generate 3000 "$work/part.cnc"
# -p keeps the old modification time: a program modified in the last two
# seconds is loaded only once they have passed.
cp -p "$here/../data/real_world.cnc" "$work/"
/usr/bin/python3 "$here/hostile_programs.py" "$work" 4
status=0
for program in "$work"/*.cnc; do
  "$bench" "$program" > /dev/null
  /usr/bin/python3 "$here/open_with_ezdxf.py" "$program" "${program%.cnc}+3D.dxf" || status=1
done
exit $status
