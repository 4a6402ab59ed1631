#!/usr/bin/env bash
# The program carries none of the tests' hooks. The tests' builds of memory
# and of the line buffer (quellor_memory_testing and quellor_lines_testing in
# tests/CMakeLists.txt) differ from the program's libraries in two ways: each
# request for room calls a hook of MemoryFaults.h (QUELLOR_MEMORY_FAULTS), and
# a list holds at most a few thousand lines (QUELLOR_TEST_MAX_LINES). So none of the functions that MemoryFaults.h
# declares is among the program's symbols, and its debug information gives a
# list's limit as the largest int.
#   no_test_hooks.sh PROGRAM MEMORY_FAULTS_HEADER
set -euo pipefail
program=$1 header=$2

symbols=$(nm -C "$program")
# The symbols can be read: the memory budget that the program does use is there.
if ! grep -q "CheckMemoryFor(unsigned long)" <<<"$symbols"; then
  echo "no symbols of the memory budget in $program" >&2
  exit 1
fi
# The hooks are the functions that the header declares, as it declares them now.
names=$(sed -nE 's/^[A-Za-z_][A-Za-z0-9_:<> ]* ([A-Za-z_][A-Za-z0-9_]*)\(.*\);$/\1/p' "$header")
if [ -z "$names" ]; then
  echo "no function declared in $header" >&2
  exit 1
fi
hooks=$(grep -wE "$(paste -sd '|' <<<"$names")" <<<"$symbols" || true)
if [ -n "$hooks" ]; then
  echo "test hooks in $program:" >&2
  echo "$hooks" >&2
  exit 1
fi

# The line limit that the program's lists were compiled with, from its debug
# information: the constant value of LineIndex::MaxCount in each unit that
# has it, all the same.
limits=$(readelf --debug-dump=info "$program" 2>/dev/null | awk '
  /Abbrev Number/ { named = 0 }
  /DW_AT_name/ { named = ($NF == "MaxCount") }
  named && /DW_AT_const_value/ { print $NF }' | while read -r value; do echo $((value)); done | sort -u)
if [ -z "$limits" ]; then
  echo "no line limit in the debug information of $program" >&2
  exit 1
fi
if [ "$limits" != 2147483647 ]; then
  echo "a list of $program holds at most $(paste -sd ' ' <<<"$limits") lines, not 2147483647" >&2
  exit 1
fi
echo "ok: no memory hook ($(paste -sd ' ' <<<"$names")) and a list's limit of $limits lines"
