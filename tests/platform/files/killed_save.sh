#!/usr/bin/env bash
# A save killed at any of its system calls leaves the old drawing byte for
# byte or the complete new one, and nothing else, but for one case: a
# replacement killed between linking its new file to a hidden name and
# renaming it over the drawing leaves that hidden file, which the next save
# in the folder removes once it is old enough. A new drawing never has a
# hidden name where the file system has unnamed files.
#
# strace runs quellor-save-once once to list the save's system calls (those
# after the mark "saving"), then once for each, killing the process with
# SIGKILL as it enters that call (-e inject=NAME:signal=SIGKILL:when=N).
# After each kill, any hidden file is aged and a second save runs: the folder
# then holds the complete new drawing alone, with the old drawing's extended
# attributes and ACL. Four variants: a new drawing and a replacement, each on
# a file system with unnamed files and on one without (--no-unnamed-files).
#
# A fifth, "inplace": a drawing with a second link, written in place, longer
# than the new one. It is locked and its room reserved before its first byte
# changes, and cut to the new length at the end: the trace must show the lock,
# then the reservation, then the first write to it, and the cut after the
# last. Killed at any call, it holds the old drawing byte for byte, or the
# complete new one, or (killed before the cut) the complete new one followed
# by the old one's bytes beyond it; both names show the same file. A kill in
# the middle of a write would leave part of the new drawing over the old one:
# this drawing goes out in one write, so no call boundary falls inside it.
#
# Every variant's trace must also show the drawing flushed (fsync) after its
# last write and before it takes its name, and its folder after that, before
# the save reports "saved".
#
# This script owns a save killed part way; a save that fails part way is
# OutputFile_test.cpp's, and the ages at which hidden files are removed too.
set -euo pipefail
save="$1"
command -v strace > /dev/null || { echo "SKIP: strace is not installed"; exit 77; }
strace -o /dev/null true 2> /dev/null || { echo "SKIP: ptrace is not allowed here"; exit 77; }
# LeakSanitizer's own tracer cannot attach to a traced process.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dir="$work/d"
drawing="$dir/part+3D.dxf"

"$save" "$work/expected.dxf" > /dev/null
printf 'the drawing of yesterday\r\n' > "$work/old.dxf"
setfattr -n user.note -v "milled on Tuesday" "$work/old.dxf"
setfacl -m u:65534:rw "$work/old.dxf"
cp -a "$work/old.dxf" "$work/long.dxf"
for _ in $(seq 1000); do printf 'the drawing of yesterday\r\n'; done > "$work/long.dxf"
new_size=$(stat -c %s "$work/expected.dxf")
[ "$(stat -c %s "$work/long.dxf")" -gt "$new_size" ] || { echo "FAIL: the old drawing must be the longer"; exit 1; }
# The complete new drawing over the old one, not yet cut.
{ cat "$work/expected.dxf"; tail -c +$((new_size + 1)) "$work/long.dxf"; } > "$work/uncut.dxf"
# What getfattr and ls show of a file, without its name.
looks() { getfattr -d -m - "$1" 2> /dev/null | grep -v '^# file'; stat -c '%A %U %G' "$1"; }
looks "$work/old.dxf" > "$work/old.looks"

prepare() {
  rm -rf "$dir" && mkdir "$dir"
  case "$1" in
    new) ;;
    inplace) cp -a "$work/long.dxf" "$drawing" && ln "$drawing" "$dir/copy.dxf" ;;
    *) cp -a "$work/old.dxf" "$drawing" ;;
  esac
}

status=0
fail() { echo "FAIL: $*"; status=1; }

# A file system without unnamed files is made with a system call filter;
# where none can be had (qemu-user refuses them), the variants that need one
# are left out, and the test is reported skipped once the others have passed.
unnamed_refused=""
if probe="$("$save" --no-unnamed-files "$work/probe.dxf")"; then :; else
  [ $? -eq 77 ] || { echo "FAIL: quellor-save-once --no-unnamed-files: $probe"; exit 1; }
  unnamed_refused="$(sed -n 's/^SKIP: //p' <<< "$probe")"
fi
rm -f "$work/probe.dxf"

for variant in new replace new-without-unnamed replace-without-unnamed inplace; do
  flags=()
  if [[ $variant == *without-unnamed ]]; then
    [ -n "$unnamed_refused" ] && { echo "$variant: left out: $unnamed_refused"; continue; }
    flags=(--no-unnamed-files)
  fi
  kind=${variant%%-*}
  names="part+3D.dxf"
  [ "$kind" = inplace ] && names="copy.dxf part+3D.dxf"
  prepare "$kind"
  strace -qq -o "$work/log" "$save" "${flags[@]}" "$drawing" > /dev/null
  if [ "$kind" = inplace ]; then
    # The line numbers of the lock, the reservation, the writes to the
    # drawing (any descriptor but the standard output) and the cut.
    order=$(awk '/^write\(1, "saving\\n"/ { marked = 1; next }
                 !marked { next }
                 /^fcntl\(.*F_OFD_SETLK.*F_WRLCK/ && !lock { lock = NR }
                 /^fallocate\(.*FALLOC_FL_KEEP_SIZE/ && !reserve { reserve = NR }
                 /^write\([02-9]/ { if (!first) first = NR; last = NR }
                 /^ftruncate\(/ { cut = NR }
                 END { print (lock && lock < reserve && reserve < first && last < cut) ? "ok" : "wrong" }' "$work/log")
    [ "$order" = ok ] || fail "$variant: not locked, reserved, written and cut in that order"
  fi
  # On the disk before it is named: the drawing is flushed after its last
  # write (and cut) and before it takes its name; a new name's folder is
  # flushed after it, and before the save reports.
  flushed=$(awk '/^write\(1, "saving\\n"/ { marked = 1; next }
                 !marked { next }
                 /^(write|ftruncate)\([02-9]/ { last = NR }
                 /^fsync\(/ { if (!flush) flush = NR; final = NR }
                 /^(linkat|renameat2?)\(/ { named = NR }
                 /^write\(1, "saved/ { told = NR }
                 END { ok = last && flush > last && (!named || (flush < named && final > named)) && final < told
                       print ok ? "ok" : "wrong" }' "$work/log")
  [ "$flushed" = ok ] || fail "$variant: not flushed before it is named and reported"
  # NAME:N for each call after the mark: the Nth call of NAME in the process.
  points=$(awk -F'(' '/^[a-z_0-9]+\(/ { seen[$1]++; if (marked) print $1 ":" seen[$1] }
                      /^write\(1, "saving\\n"/ { marked = 1 }' "$work/log")
  count=0
  for point in $points; do
    count=$((count + 1))
    prepare "$kind"
    # strace ends with the signal that killed the process; the subshell keeps
    # bash's report of it quiet.
    (strace -qq -o /dev/null -e inject="${point%%:*}:signal=SIGKILL:when=${point##*:}" \
      "$save" "${flags[@]}" "$drawing" || true) > /dev/null 2>&1

    where="$variant, killed entering ${point%%:*} (call ${point##*:})"
    if [ "$kind" = inplace ]; then
      cmp -s "$drawing" "$work/long.dxf" || cmp -s "$drawing" "$work/expected.dxf" ||
        cmp -s "$drawing" "$work/uncut.dxf" ||
        fail "$where: the drawing is neither the old, the complete new nor the uncut new one"
      [ "$drawing" -ef "$dir/copy.dxf" ] || fail "$where: the links are parted"
    elif [ -e "$drawing" ]; then
      cmp -s "$drawing" "$work/expected.dxf" || { [ "$kind" = replace ] && cmp -s "$drawing" "$work/old.dxf"; } ||
        fail "$where: the drawing is neither the old nor the complete new one"
    elif [ "$kind" = replace ]; then
      fail "$where: the old drawing is gone"
    fi
    others=$(ls -A "$dir" | grep -vx -e 'part+3D.dxf' -e 'copy.dxf' || true)
    if [ -n "$others" ]; then
      if [[ $variant == new ]] || ! grep -Eqx '\.quellor-unsaved-[A-Za-z0-9]{12}-[0-9a-f]{8}' <<< "$others"; then
        fail "$where: left $others"
      fi
      touch -d '-1 hour' "$dir"/.quellor-unsaved-*
    fi

    [ "$("$save" "${flags[@]}" "$drawing")" = "$(printf 'saving\nsaved')" ] || fail "$where: the next save failed"
    [ "$(ls -A "$dir" | tr '\n' ' ')" = "$names " ] || fail "$where: the next save left $(ls -A "$dir")"
    cmp -s "$drawing" "$work/expected.dxf" || fail "$where: the next save is not the drawing"
    [ "$kind" != inplace ] || [ "$drawing" -ef "$dir/copy.dxf" ] || fail "$where: the next save parted the links"
    if [ "$kind" != new ]; then
      looks "$drawing" | cmp -s - "$work/old.looks" || fail "$where: the attributes are lost"
    fi
  done
  echo "$variant: killed at each of $count system calls"
  [ "$count" -gt 10 ] || fail "$variant: too few system calls traced"
done
if [ $status -eq 0 ] && [ -n "$unnamed_refused" ]; then
  echo "SKIP: the saves on a file system without unnamed files: $unnamed_refused"
  exit 77
fi
exit $status
