#!/usr/bin/env bash
# Converts a generated milling program with the program's own code and opens
# the drawing with a real DXF reader.
set -euo pipefail
bench="$1"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bench" --generate 3000 "$work/part.cnc"
"$bench" "$work/part.cnc" > /dev/null
/usr/bin/python3 "$here/open_with_ezdxf.py" "$work/part.cnc" "$work/part+3D.dxf"
