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
#
# Two more on a real 32 MiB ext4 image, mounted as root in a private mount
# namespace (skipped, status 77 at the end, where that is impossible), both
# refused before a byte of the old drawing changes with "Cannot create file
# "…". No space left on device.": a disk filled to the last block, where the
# old drawing's ACL of eight users and a group and its user.xdg.comment fit
# in no inode and the new file's copy of them needs a block of its own; and a
# drawing with a second link, written in place, on a disk with 1 MiB free for
# a 2 MB drawing, where the room is reserved first. And the file size limit
# once more for a drawing with a second link, written in place: refused with
# "Cannot create file "…". File too large." before a byte changes.
#
# On ext4 the disk also keeps the room it had: a reservation that failed half
# way gives back the blocks it took.
#
# This script owns real full disks through the program; the same failures
# injected at single system calls are tests/platform/files/OutputFile_test.cpp's.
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
  elif [ "${mode%%-*}" = ext4 ]; then
    truncate -s 32M "$work/ext4.img"
    mkfs.ext4 -q -m 0 -I 256 "$work/ext4.img"
    mount -o loop "$work/ext4.img" "$disk" 2> /dev/null || { echo skip > "$work/status"; exit; }
    cp -p "$work/part.cnc" "$work/part+3D.dxf" "$disk/"
    if [ "$mode" = ext4-attributes ]; then
      setfacl -m u:1001:rw,u:1002:rw,u:1003:rw,u:1004:rw,u:1005:r,u:1006:r,u:1007:r,u:1008:r,g:1001:rw "$disk/part+3D.dxf"
      setfattr -n user.xdg.comment -v "$(printf "%072d" 0)" "$disk/part+3D.dxf"
      # Every block taken: a large file, then single blocks to the last.
      dd if=/dev/zero of="$disk/fill" bs=1M 2> /dev/null || true
      dd if=/dev/zero of="$disk/fill" bs="$(stat -f -c %S "$disk")" oflag=append conv=notrunc 2> /dev/null || true
    else
      ln "$disk/part+3D.dxf" "$disk/copy.dxf"
      free=$(($(stat -f -c "%a * %S" "$disk") - 1024 * 1024))
      fallocate -l "$free" "$disk/fill"
    fi
    sync
  else
    cp -p "$work/part.cnc" "$work/part+3D.dxf" "$disk/"
    [ "$mode" = ulimit-inplace ] && ln "$disk/part+3D.dxf" "$disk/copy.dxf"
    ulimit -f 1024
  fi
  room_before=$(stat -f -c %f "$disk")
  "$bench" "$disk/part.cnc" > "$work/message" 2> /dev/null && echo 0 > "$work/status" || echo $? > "$work/status"
  sync
  echo "$room_before $(stat -f -c %f "$disk")" > "$work/room"
  cp "$disk/part+3D.dxf" "$work/kept.dxf"
  ls -A "$disk" > "$work/entries"
'

status=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1 (the box says: $(cat "$work/message"))"; status=1; fi; }

skipped=0
modes=(ulimit ulimit-inplace)
unshare -Urm true 2> /dev/null && modes+=(tmpfs inodes)
if [ "$(id -u)" = 0 ] && unshare -m true 2> /dev/null; then
  modes+=(ext4-attributes ext4-reserve)
else
  echo "SKIP: (ext4) loop mounts need root"
  skipped=1
fi
for mode in "${modes[@]}"; do
  rm -rf "$work/disk" && mkdir "$work/disk"
  if [ "${mode%%-*}" = ulimit ]; then
    bash -c "$convert_on_full_disk" - "$work/disk" "$bench" "$work" "$mode"
  elif [ "${mode%%-*}" = ext4 ]; then
    unshare -m --propagation private bash -c "$convert_on_full_disk" - "$work/disk" "$bench" "$work" "$mode"
  else
    unshare -Urm bash -c "$convert_on_full_disk" - "$work/disk" "$bench" "$work" "$mode"
  fi
  if [ "$(cat "$work/status")" = skip ]; then
    echo "SKIP: ($mode) no loop mount here"
    skipped=1
    continue
  fi
  message="Stream write error."
  entries="part+3D.dxf part.cnc "
  case "$mode" in
    inodes) message="Cannot create file \"$work/disk/part+3D.dxf\". No space left on device." ;;
    ulimit-inplace)
      message="Cannot create file \"$work/disk/part+3D.dxf\". File too large."
      entries="copy.dxf part+3D.dxf part.cnc " ;;
    ext4-attributes)
      message="Cannot create file \"$work/disk/part+3D.dxf\". No space left on device."
      entries="fill lost+found part+3D.dxf part.cnc " ;;
    ext4-reserve)
      message="Cannot create file \"$work/disk/part+3D.dxf\". No space left on device."
      entries="copy.dxf fill lost+found part+3D.dxf part.cnc " ;;
  esac
  check "($mode) the save failed with status 1" '[ "$(cat "$work/status")" = 1 ]'
  check "($mode) the error box says $message" '[ "$(cat "$work/message")" = "$message" ]'
  check "($mode) the old drawing is kept" 'cmp -s "$work/kept.dxf" "$work/part+3D.dxf"'
  check "($mode) nothing is left beside it" '[ "$(tr "\n" " " < "$work/entries")" = "$entries" ]'
  if [ "${mode%%-*}" = ext4 ]; then
    # A reservation that failed half way gives back what it took.
    check "($mode) the disk has the room it had" '[ "$(cut -d" " -f1 "$work/room")" = "$(cut -d" " -f2 "$work/room")" ]'
  fi
done
[ $status = 0 ] && [ $skipped = 1 ] && exit 77
exit $status
