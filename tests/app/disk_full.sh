#!/usr/bin/env bash
# A disk that fills while the drawing is saved, through the program's own path
# (quellor-bench loads, converts and saves as the window does): the error box
# says "Stream write error.", the drawing of the same name from before is kept
# byte for byte, and no temporary file is left.
#
# The full disk is a 1 MiB tmpfs in a private mount namespace; where user
# namespaces are not allowed, a 1 MiB file size limit stands in for it.
set -euo pipefail
bench="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bench" --generate 20000 "$work/part.cnc" # about 0.6 MB in, 2 MB out
printf 'the drawing of yesterday\r\n' > "$work/part+3D.dxf"

convert_on_full_disk='
  set -u
  disk="$1" bench="$2" work="$3" mode="$4"
  if [ "$mode" = tmpfs ]; then
    mount -t tmpfs -o size=1m tmpfs "$disk"
    cp "$work/part.cnc" "$work/part+3D.dxf" "$disk/"
  else
    cp "$work/part.cnc" "$work/part+3D.dxf" "$disk/"
    trap "" XFSZ
    ulimit -f 1024
  fi
  "$bench" "$disk/part.cnc" > "$work/message" 2> /dev/null && echo 0 > "$work/status" || echo $? > "$work/status"
  cp "$disk/part+3D.dxf" "$work/kept.dxf"
  ls -A "$disk" > "$work/entries"
'
mkdir "$work/disk"
if unshare -Urm true 2> /dev/null; then
  mode=tmpfs
  unshare -Urm bash -c "$convert_on_full_disk" - "$work/disk" "$bench" "$work" tmpfs
else
  mode=ulimit
  bash -c "$convert_on_full_disk" - "$work/disk" "$bench" "$work" ulimit
fi

status=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; status=1; fi; }
check "($mode) the save failed" '[ "$(cat "$work/status")" != 0 ]'
check "the error box says Stream write error." '[ "$(cat "$work/message")" = "Stream write error." ]'
check "the old drawing is kept" 'cmp -s "$work/kept.dxf" "$work/part+3D.dxf"'
check "no temporary file is left" '[ "$(tr "\n" " " < "$work/entries")" = "part+3D.dxf part.cnc " ]'
exit $status
