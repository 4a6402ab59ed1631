#!/usr/bin/env bash
# A disk without room for the drawing, through the program's own path
# (quellor-bench loads, converts and saves as the window does): the save is
# refused before its first byte, as the room is asked for first; the error box
# says "Cannot create file "…". No space left on device." (or another reason),
# the drawing of the same name from before is kept byte for byte, and nothing
# is left beside it.
#
# Three full disks: a 1 MiB tmpfs in a private mount namespace (where user
# namespaces are allowed); a 1 MiB file size limit (ulimit -f), which kills a
# program that does not ignore SIGXFSZ itself: "… File too large."; and a
# tmpfs with room but no free inode, where the new file cannot even be made.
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
# way gives back the blocks it took, also those that filled the holes of a
# sparse old drawing written in place (ext4-sparse: 8 MB long, one block of
# data, with a second link).
#
# And a stick for everyone: a 16 MiB exFAT image through FUSE, mounted
# umask=000 as a shop PC's fstab mounts it, on which every file shows as
# root's and no room can be reserved. A user (an id that no account has)
# converts there with 1 MiB free: refused before a byte of the old drawing
# changes, as the room that the stick reports is checked; then, with room,
# the same conversion replaces the drawing with the complete new one.
#
# This script owns real full disks through the program; the same failures
# injected at single system calls are tests/platform/files/OutputFile_test.cpp's.
#
# usage: disk_full.sh BENCH PROGRAM: BENCH runs the bench (in a cross build, a
# launcher through QUELLOR_EMULATOR), PROGRAM is the bench's own file.
set -euo pipefail
bench="$1" program="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bench" --generate 20000 "$work/part.cnc" # about 0.6 MB in, 2 MB out
printf 'the drawing of yesterday\r\n' > "$work/part+3D.dxf"
# A sparse old drawing: 8 MB long, its first block data, the rest holes.
cp "$work/part+3D.dxf" "$work/sparse.dxf"
truncate -s 8M "$work/sparse.dxf"
# The drawing that a conversion with room writes.
mkdir "$work/with-room" && cp "$work/part.cnc" "$work/with-room/"
touch -d "-1 minute" "$work/with-room/part.cnc"
"$bench" "$work/with-room/part.cnc" > /dev/null
# Another user converts on the stick: the bench must be theirs to run, a copy
# of the program itself beside the work (the build folder may be closed to
# that user), through the emulator that a cross build's launcher names.
chmod 755 "$work"
cp "$program" "$work/quellor-bench.program"
printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${QUELLOR_EMULATOR:-}" "$work/quellor-bench.program" > "$work/quellor-bench"
chmod 755 "$work/quellor-bench"

convert_on_full_disk='
  set -u
  disk="$1" bench="$2" work="$3" mode="$4"
  as_user=()
  if [ "$mode" = tmpfs ]; then
    mount -t tmpfs -o size=1m tmpfs "$disk"
    # -p keeps the old modification time: a program modified in the last two
    # seconds is loaded only once they have passed.
    cp -p "$work/part.cnc" "$work/part+3D.dxf" "$disk/"
  elif [ "$mode" = inodes ]; then
    # The folder, the program and the old drawing take all three inodes.
    mount -t tmpfs -o size=64m,nr_inodes=3 tmpfs "$disk"
    cp -p "$work/part.cnc" "$work/part+3D.dxf" "$disk/"
  elif [ "$mode" = exfat ]; then
    truncate -s 16M "$work/exfat.img"
    mkfs.exfat "$work/exfat.img" > /dev/null
    loop=$(losetup -f --show "$work/exfat.img" 2> /dev/null) || { echo skip > "$work/status"; exit; }
    trap "umount \"$disk\" 2> /dev/null; losetup -d $loop" EXIT
    mount.exfat-fuse -o umask=000,allow_other "$loop" "$disk" > /dev/null 2>&1 || { echo skip > "$work/status"; exit; }
    cp "$work/part.cnc" "$work/part+3D.dxf" "$disk/"
    touch -d "-1 minute" "$disk/part.cnc"
    dd if=/dev/zero of="$disk/fill" bs=1M count=$(($(stat -f -c "%a * %S" "$disk") / 1048576 - 1)) 2> /dev/null
    user=$(for id in $(seq 65000 65533); do getent passwd "$id" > /dev/null || getent group "$id" > /dev/null || { echo "$id"; break; }; done)
    as_user=(setpriv --reuid="$user" --regid="$user" --clear-groups)
  elif [ "${mode%%-*}" = ext4 ]; then
    truncate -s 32M "$work/ext4.img"
    mkfs.ext4 -q -m 0 -I 256 "$work/ext4.img"
    mount -o loop "$work/ext4.img" "$disk" 2> /dev/null || { echo skip > "$work/status"; exit; }
    cp -p "$work/part.cnc" "$work/part+3D.dxf" "$disk/"
    if [ "$mode" = ext4-sparse ]; then
      cp --sparse=always "$work/sparse.dxf" "$disk/part+3D.dxf"
      ln "$disk/part+3D.dxf" "$disk/copy.dxf"
      free=$(($(stat -f -c "%a * %S" "$disk") - 1024 * 1024))
      fallocate -l "$free" "$disk/fill"
    elif [ "$mode" = ext4-attributes ]; then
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
  "${as_user[@]}" "$bench" "$disk/part.cnc" > "$work/message" 2> /dev/null && echo 0 > "$work/status" || echo $? > "$work/status"
  sync
  echo "$room_before $(stat -f -c %f "$disk")" > "$work/room"
  cp "$disk/part+3D.dxf" "$work/kept.dxf"
  ls -A "$disk" > "$work/entries"
  if [ "$mode" = exfat ]; then
    rm "$disk/fill"
    "${as_user[@]}" "$bench" "$disk/part.cnc" > /dev/null 2>&1 && echo 0 > "$work/status-with-room" || echo $? > "$work/status-with-room"
    cp "$disk/part+3D.dxf" "$work/saved.dxf"
  fi
'

status=0
check() { if eval "$2"; then echo "ok: $1"; else echo "FAIL: $1 (the box says: $(cat "$work/message"))"; status=1; fi; }

skipped=0
modes=(ulimit ulimit-inplace)
unshare -Urm true 2> /dev/null && modes+=(tmpfs inodes)
if [ "$(id -u)" = 0 ] && unshare -m true 2> /dev/null; then
  modes+=(ext4-attributes ext4-reserve ext4-sparse exfat)
else
  echo "SKIP: (ext4, exfat) loop mounts need root"
  skipped=1
fi
for mode in "${modes[@]}"; do
  rm -rf "$work/disk" && mkdir "$work/disk"
  if [ "${mode%%-*}" = ulimit ]; then
    bash -c "$convert_on_full_disk" - "$work/disk" "$bench" "$work" "$mode"
  elif [ "${mode%%-*}" = ext4 ] || [ "$mode" = exfat ]; then
    unshare -m --propagation private bash -c "$convert_on_full_disk" - "$work/disk" "$work/quellor-bench" "$work" "$mode"
  else
    unshare -Urm bash -c "$convert_on_full_disk" - "$work/disk" "$bench" "$work" "$mode"
  fi
  if [ "$(cat "$work/status")" = skip ]; then
    echo "SKIP: ($mode) no loop mount here"
    skipped=1
    continue
  fi
  message="Cannot create file \"$work/disk/part+3D.dxf\". No space left on device."
  entries="part+3D.dxf part.cnc "
  old="$work/part+3D.dxf"
  case "$mode" in
    ulimit) message="Cannot create file \"$work/disk/part+3D.dxf\". File too large." ;;
    ulimit-inplace)
      message="Cannot create file \"$work/disk/part+3D.dxf\". File too large."
      entries="copy.dxf part+3D.dxf part.cnc " ;;
    ext4-attributes) entries="fill lost+found part+3D.dxf part.cnc " ;;
    ext4-reserve) entries="copy.dxf fill lost+found part+3D.dxf part.cnc " ;;
    ext4-sparse)
      entries="copy.dxf fill lost+found part+3D.dxf part.cnc "
      old="$work/sparse.dxf" ;;
    exfat) entries="fill part+3D.dxf part.cnc " ;;
  esac
  check "($mode) the save failed with status 1" '[ "$(cat "$work/status")" = 1 ]'
  check "($mode) the error box says $message" '[ "$(cat "$work/message")" = "$message" ]'
  check "($mode) the old drawing is kept" 'cmp -s "$work/kept.dxf" "$old"'
  check "($mode) nothing is left beside it" '[ "$(tr "\n" " " < "$work/entries")" = "$entries" ]'
  if [ "$mode" = exfat ]; then
    check "($mode) with room, the same conversion succeeds" '[ "$(cat "$work/status-with-room")" = 0 ]'
    check "($mode) with room, the drawing is the complete new one" 'cmp -s "$work/saved.dxf" "$work/with-room/part+3D.dxf"'
  fi
  if [ "${mode%%-*}" = ext4 ]; then
    # A reservation that failed half way gives back what it took.
    check "($mode) the disk has the room it had" '[ "$(cut -d" " -f1 "$work/room")" = "$(cut -d" " -f2 "$work/room")" ]'
  fi
done
[ $status = 0 ] && [ $skipped = 1 ] && exit 77
exit $status
