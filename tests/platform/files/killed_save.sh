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
# What getfattr and ls show of a file, without its name.
looks() { getfattr -d -m - "$1" 2> /dev/null | grep -v '^# file'; stat -c '%A %U %G' "$1"; }
looks "$work/old.dxf" > "$work/old.looks"

prepare() {
  rm -rf "$dir" && mkdir "$dir"
  [ "$1" = new ] || cp -a "$work/old.dxf" "$drawing"
}

status=0
fail() { echo "FAIL: $*"; status=1; }

for variant in new replace new-without-unnamed replace-without-unnamed; do
  flags=()
  [[ $variant == *without-unnamed ]] && flags=(--no-unnamed-files)
  kind=${variant%%-*}
  prepare "$kind"
  strace -qq -o "$work/log" "$save" "${flags[@]}" "$drawing" > /dev/null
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
    if [ -e "$drawing" ]; then
      cmp -s "$drawing" "$work/expected.dxf" || { [ "$kind" = replace ] && cmp -s "$drawing" "$work/old.dxf"; } ||
        fail "$where: the drawing is neither the old nor the complete new one"
    elif [ "$kind" = replace ]; then
      fail "$where: the old drawing is gone"
    fi
    others=$(ls -A "$dir" | grep -vx 'part+3D.dxf' || true)
    if [ -n "$others" ]; then
      if [[ $variant == new ]] || ! grep -Eqx '\.quellor-[A-Za-z0-9]{6}' <<< "$others"; then
        fail "$where: left $others"
      fi
      touch -d '-1 hour' "$dir"/.quellor-*
    fi

    [ "$("$save" "${flags[@]}" "$drawing")" = "$(printf 'saving\nsaved')" ] || fail "$where: the next save failed"
    [ "$(ls -A "$dir")" = "part+3D.dxf" ] || fail "$where: the next save left $(ls -A "$dir")"
    cmp -s "$drawing" "$work/expected.dxf" || fail "$where: the next save is not the drawing"
    if [ "$kind" = replace ]; then
      looks "$drawing" | cmp -s - "$work/old.looks" || fail "$where: the attributes are lost"
    fi
  done
  echo "$variant: killed at each of $count system calls"
  [ "$count" -gt 10 ] || fail "$variant: too few system calls traced"
done
exit $status
