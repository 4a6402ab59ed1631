#!/usr/bin/env bash
# The Windows packages: the program imports only the system's own libraries,
# the .zip holds the program and the licence, and the installer, run under
# Wine without a question (/S), puts the program under Program Files with a
# Start-menu entry and an entry among the installed programs, all of which
# its uninstaller removes again.
#
# usage: windows_packages.sh WINE QUELLOR.exe ZIP SETUP.exe OBJDUMP
set -euo pipefail
wine="$1" quellor="$2" zip="$3" setup="$4" objdump="$5"
export WINEDEBUG="${WINEDEBUG:--all}"
fail() { echo "FAIL: $*" >&2; exit 1; }
# A command that fails outside a check names itself.
trap 'echo "FAIL: line $LINENO: \"$BASH_COMMAND\" ended with status $?" >&2' ERR
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# Wine's reg with the arguments given, its output on stdout. Wine 8's loader
# on Debian 12 now and then ends a program at its exit with an assertion of
# the C library ("Inconsistency detected by ld.so: dl-fini.c"), after or
# before its output, on a busy machine: such a run says nothing of the
# registry, and is made again; three such runs in a row fail the test. Any
# other outcome is the answer: the status of reg itself.
registry() {
  local attempt err status
  err="$(mktemp)"
  for attempt in 1 2 3; do
    status=0
    "$wine" reg "$@" 2> "$err" || status=$?
    if ! grep -q 'Inconsistency detected by ld.so' "$err"; then
      rm -f "$err"
      return "$status"
    fi
    echo "note: Wine's loader failed at the exit of reg (attempt $attempt)" >&2
  done
  rm -f "$err"
  fail "Wine's loader failed at the exit of reg three times in a row"
}

# Only libraries that every Windows has: nothing to install beside it.
imports="$("$objdump" -p "$quellor" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')"
for dll in $imports; do
  case "$dll" in
    advapi32.dll | comctl32.dll | comdlg32.dll | gdi32.dll | kernel32.dll | msvcrt.dll | ntdll.dll | \
    oleacc.dll | ole32.dll | oleaut32.dll | shell32.dll | shlwapi.dll | user32.dll) ;;
    *) fail "quellor.exe imports $dll, which is not the system's own" ;;
  esac
done
echo "imports: $imports"

listing="$(python3 -c 'import sys, zipfile; print(" ".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")"
[ "$listing" = "Quellor3D/LICENSE.txt Quellor3D/quellor.exe" ] || fail "the zip holds: $listing"

unix_path() { "$(dirname "$wine")/winepath" -u "$1" 2>/dev/null || winepath -u "$1"; }
program_dir="$(unix_path 'C:\Program Files\Quellor 3D')"
shortcut="$(unix_path 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs')/Quellor 3D.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quellor3D'
[ ! -e "$program_dir" ] || fail "$program_dir exists before the installation"
# A run that fails half way uninstalls what it installed, so that the next
# run in the same Wine prefix starts as this one did.
uninstall_on_exit() {
  [ -f "$program_dir/uninstall.exe" ] && "$wine" "$program_dir/uninstall.exe" /S > /dev/null 2>&1 || true
}
trap uninstall_on_exit EXIT

"$wine" "$setup" /S || fail "the installer ended with status $?"
[ -f "$program_dir/quellor.exe" ] || fail "no quellor.exe in $program_dir"
cmp -s "$program_dir/LICENSE.txt" "$(dirname "$0")/../../LICENSE" || fail "the installed licence differs"
[ -f "$shortcut" ] || fail "no Start-menu entry $shortcut"
entry="$(registry query "$uninstall_key" /v UninstallString)" || true
grep -q 'uninstall.exe' <<< "$entry" || fail "no entry among the installed programs"

# The uninstaller copies itself away and runs from there: its work is
# waited for.
"$wine" "$program_dir/uninstall.exe" /S || fail "the uninstaller ended with status $?"
gone() { [ ! -e "$program_dir" ] && [ ! -e "$shortcut" ]; }
wait_for 60 gone || fail "the uninstaller left $(ls "$program_dir" "$shortcut" 2>&1)"
if registry query "$uninstall_key" > /dev/null; then
  fail "the uninstaller left the entry among the installed programs"
fi
echo "PASS: the zip, and the installer and its uninstaller under Wine"
