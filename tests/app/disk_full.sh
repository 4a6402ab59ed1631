#!/usr/bin/env bash
# A disk that fills while the drawing is saved, through the program's own path
# (quellor-bench loads, converts and saves as the window does): the error box
# says "Stream write error.", the drawing of the same name from before is kept
# byte for byte, and nothing is left beside it.
#
# Three full disks: a 1 MiB tmpfs in a private mount namespace (where user
# namespaces are allowed); a 1 MiB file size limit (ulimit -f), which kills a
# program that does not ignore SIGXFSZ itself; and a tmpfs with room but no
# free inode, where the new file cannot even be made: "Cannot create file
# "…". No space left on device." instead.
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
    # -p keeps the old modification time: a program modified in the last two
    # seconds is loaded only once they have passed.
    cp -p "$work/part.cnc" "$work/part+3D.dxf" "$disk/"
  elif [ "$mode" = inodes ]; then
    # The folder, the program and the old drawing take all three inodes.
    mount -t tmpfs -o size=64m,nr_inodes=3 tmpfs "$disk"
    cp -p "$work/part.cnc" "$work/part+3D.dxf" "$disk/"
  else
    cp -p "$work/part.cnc" "$work/part+3D.dxf" "$disk/"
    ulimit -f 1024
  fi
  "$bench" "$disk/part.cnc" > "$work/message" 2> /dev/null && echo 0 > "$work/status" || echo $? > "$work/status"
  cp "$disk/part+3D.dxf" "$work/kept.dxf"
  ls -A "$disk" > "$work/entries"
'

status=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1"; status=1; fi; }

modes=(ulimit)
unshare -Urm true 2> /dev/null && modes+=(tmpfs inodes)
for mode in "${modes[@]}"; do
  rm -rf "$work/disk" && mkdir "$work/disk"
  if [ "$mode" = ulimit ]; then
    bash -c "$convert_on_full_disk" - "$work/disk" "$bench" "$work" ulimit
  else
    unshare -Urm bash -c "$convert_on_full_disk" - "$work/disk" "$bench" "$work" "$mode"
  fi
  message="Stream write error."
  [ "$mode" = inodes ] && message="Cannot create file \"$work/disk/part+3D.dxf\". No space left on device."
  check "($mode) the save failed with status 1" '[ "$(cat "$work/status")" = 1 ]'
  check "($mode) the error box says $message" '[ "$(cat "$work/message")" = "$message" ]'
  check "($mode) the old drawing is kept" 'cmp -s "$work/kept.dxf" "$work/part+3D.dxf"'
  check "($mode) nothing is left beside it" '[ "$(tr "\n" " " < "$work/entries")" = "part+3D.dxf part.cnc " ]'
done
exit $status
