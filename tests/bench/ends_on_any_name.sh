#!/usr/bin/env bash
# The bench ends with a message, and a failing status, whatever name it is
# given: a folder (which the file dialog opens instead of taking it), a name
# that does not exist, a FIFO, and a relative name after its current folder
# has been removed. A bench that hangs is stopped after a minute and fails.
#
# usage: ends_on_any_name.sh BENCH
set -uo pipefail
bench="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder.cnc" "$work/gone"
mkfifo "$work/fifo.cnc"

failures=0
# Runs the bench on NAME from FOLDER and expects a line matching PATTERN.
expect() {
  local case="$1" folder="$2" name="$3" pattern="$4" output status
  output="$(cd "$folder" && timeout 60 "$bench" "$name" 2> /dev/null)"
  status=$?
  if [ "$status" -eq 124 ]; then
    echo "FAIL $case: the bench did not end within a minute"; failures=$((failures + 1))
  elif [ "$status" -eq 0 ] || ! grep -q -- "$pattern" <<< "$output"; then
    echo "FAIL $case: status $status, output: $output"; failures=$((failures + 1))
  else
    echo "PASS $case: $output"
  fi
}

expect "a folder" "$work" "$work/folder.cnc" "the file dialog did not take $work/folder.cnc"
expect "a missing file" "$work" "$work/missing.cnc" "Cannot open file \"$work/missing.cnc\". No such file or directory"
expect "a FIFO" "$work" "$work/fifo.cnc" "Cannot open file \"$work/fifo.cnc\""
# The current folder is removed from within, after the shell has entered it.
output="$(cd "$work/gone" && rmdir "$work/gone" && timeout 60 "$bench" part.cnc 2> /dev/null)"
status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 124 ] && grep -q "cannot name part.cnc" <<< "$output"; then
  echo "PASS a removed current folder: $output"
else
  echo "FAIL a removed current folder: status $status, output: $output"; failures=$((failures + 1))
fi
exit $((failures > 0))
