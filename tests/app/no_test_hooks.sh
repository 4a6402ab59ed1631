#!/usr/bin/env bash
# The program carries none of the tests' memory hooks: no function that fails
# requests for room on demand or lowers a limit for a test is in its symbols.
#   no_test_hooks.sh PROGRAM
set -euo pipefail
program=$1

symbols=$(nm -C "$program")
# The symbols can be read: the memory budget that the program does use is there.
if ! grep -q "CheckMemoryFor(unsigned long)" <<<"$symbols"; then
  echo "no symbols of the memory budget in $program" >&2
  exit 1
fi
hooks=$(grep -E "RoomRequested|FailRoomRequestsAfter|SetMemoryCeiling|CheckRoomRequest" <<<"$symbols" || true)
if [ -n "$hooks" ]; then
  echo "test hooks in $program:" >&2
  echo "$hooks" >&2
  exit 1
fi
