#!/usr/bin/env bash
# The installer under Wine as a user meets it on an upgrade and an uninstall,
# in a Wine prefix and on an X display of this test's own:
#   1. an older version installed silently into a folder of the user's
#      choosing whose parent does not exist yet (C:\CNC Tools\Quellor 3D);
#   2. the program running: the silent installer of this version waits for it
#      to end, then fails (exit code 2), the older version left in place; run
#      again as the program's window is closed, it replaces the older version
#      in its folder, which the entry now names with this version, its
#      publisher, size and icon;
#   3. installed again silently, and then through its pages (driven with
#      xdotool) while the program runs: Install asks for the program to be
#      closed, and Retry goes on once it is; each time one copy, in the same
#      folder, listed once;
#   4. the uninstaller, while the program runs, changes nothing (exit code 2);
#      then it removes every file, the Start-menu entry, the entry among the
#      installed programs, and the parent folder that the installer made;
#   5. a parent folder that the user made is kept, emptied;
#   6. a file of the user's in the program's folder is kept, and its folders;
#   7. another folder chosen moves the program, the earlier folders gone.
#
# usage: windows_installer.sh WINE SETUP.exe QUELLOR.nsi MAKENSIS VERSION ARTIFACT_DIR WINEPREFIX
# QUELLOR.nsi is the configured script of SETUP.exe: the older version's
# installer is made from it with a lower VERSION. Every step waits on a
# condition with a deadline; none sleeps a fixed time.
set -euo pipefail
wine="$1" setup="$2" nsi="$3" makensis="$4" version="$5" artifacts="$6"
export WINEPREFIX="$(realpath -m "$7")"
mkdir -p "$artifacts"
work="$(mktemp -d)"
export WINEDEBUG="${WINEDEBUG:--all}"
# Wine's winemenubuilder turns each Start-menu entry into an entry of the
# Linux desktop's menu, in the home folder; it is left out. It also runs in
# the installer's folder, for a while after the installer has ended, and
# keeps the next step from removing that folder.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}winemenubuilder.exe=d"

source "$(dirname "$0")/../support/x11.sh"
# A failure keeps a picture of the screen.
fail() {
  [ -n "${DISPLAY:-}" ] && import -window root "$artifacts/installer_failure.png" 2>/dev/null
  echo "FAIL: $*" >&2
  exit 1
}

older=0.0.1
[ "$version" != "$older" ] || fail "this version is the older one's"
older_setup="$work/quellor-$older-setup.exe"
"$makensis" -V2 -NOCD "-DVERSION=$older" "-DOUTFILE=$older_setup" "$nsi" > "$artifacts/installer-makensis.log" ||
  fail "makensis could not make the older installer: $(cat "$artifacts/installer-makensis.log")"

start_wine_desktop "$wine" 450 499

drive_c="$WINEPREFIX/drive_c"
custom='C:\CNC Tools\Quellor 3D'
custom_dir="$drive_c/CNC Tools/Quellor 3D"
default_dir="$drive_c/Program Files/Quellor 3D"
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quellor 3D.lnk"
uninstall_keys='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
key="$uninstall_keys\\Quellor3D"

# A run that failed may have left its installation behind.
"$wine" reg delete "$key" /f > /dev/null 2>&1 || true
rm -rf "$drive_c/CNC Tools" "$drive_c/Tools" "$drive_c/Moved" "$default_dir" "$shortcut"

# Runs the program $1 with the option /S and the option $2, which ends the
# command line: NSIS takes the folder of /D= and of _?= unquoted to the end,
# spaces and all, and wine would quote an argument that holds a space, so $2
# goes as its words.
run_silently_with() {
  local words
  read -ra words <<< "$2"
  "$wine" "$1" /S "${words[@]}"
}
# The entry's value $1, from the entry's text in $entry.
entry() { entry="$("$wine" reg query "$key" 2>/dev/null | tr -d '\r')"; }
value() { sed -n "s/^ *$1 *REG_[A-Z]* *//p" <<< "$entry"; }
# Every quellor.exe in the prefix's drive C:.
copies() { find "$drive_c" -iname quellor.exe -printf '%P\n' | sort | tr '\n' ' '; }
# The files in a folder, as "name name ".
listing() { ls -A "$1" | tr '\n' ' '; }
# The path in drive C: of a folder C:\... under Wine.
in_drive_c() {
  local path="${1#C:\\}"
  printf '%s' "${path//\\//}"
}
# One copy, listed once with version $1, in the folder $3 (the custom one if
# not given); $2 names the step.
check_installed() {
  local folder="${3:-$custom}"
  [ "$(copies)" = "$(in_drive_c "$folder")/quellor.exe " ] || fail "$2: the copies are $(copies)"
  [ "$(listing "$drive_c/$(in_drive_c "$folder")")" = "LICENSE.txt quellor.exe uninstall.exe " ] ||
    fail "$2: the folder holds $(listing "$drive_c/$(in_drive_c "$folder")")"
  [ -f "$shortcut" ] || fail "$2: no Start-menu entry"
  local listed
  listed="$("$wine" reg query "$uninstall_keys" /s 2>/dev/null | tr -d '\r' | grep -c 'DisplayName *REG_SZ *Quellor 3D$' || true)"
  [ "$listed" = 1 ] || fail "$2: the program is listed $listed times"
  entry
  [ "$(value InstallLocation)" = "$folder" ] || fail "$2: the entry names $(value InstallLocation)"
  [ "$(value DisplayVersion)" = "$1" ] || fail "$2: the entry shows version $(value DisplayVersion)"
}

running() { kill -0 "$1" 2>/dev/null; }
ended() { ! kill -0 "$1" 2>/dev/null; }
# Starts the installed program and waits for its window.
start_program() {
  "$wine" "$custom\\quellor.exe" > "$artifacts/installer-quellor.log" 2>&1 &
  app_pid=$!
  wait_for 60 window_shown '^Quellor 3D$' || fail "the program's window did not open"
}
# Closes the program's window (taskkill sends it WM_CLOSE, as its close
# button does, wherever other windows lie) and waits for the program to end.
close_program() {
  "$wine" taskkill /im quellor.exe > /dev/null
  wait_for 30 ended "$app_pid" || fail "the program did not end when its window was closed"
  wait "$app_pid" || fail "the program ended with status $?"
  app_pid=""
}
# Runs a command that must fail with exit code 2.
expect_refusal() {
  local status=0
  "$@" || status=$?
  [ "$status" = 2 ] || fail "$* ended with $status, not 2, while the program ran"
}

# 1. The older version, into a folder whose parent is made for it.
run_silently_with "$older_setup" "/D=$custom"
check_installed "$older" "the older version"
[ ! -e "$default_dir" ] || fail "the older version went to $default_dir too"

# 2. This version over the older one, while the program runs: it waits,
# fails, and the older version stays; run as the program is closed, it
# succeeds.
start_program
expect_refusal "$wine" "$setup" /S
running "$app_pid" || fail "the program ended during the installation"
check_installed "$older" "a refused upgrade"
"$wine" "$setup" /S &
setup_pid=$!
close_program
wait "$setup_pid" || fail "the installer ended with $? after the program was closed"
check_installed "$version" "the upgrade"
[ "$(value Publisher)" = "the Quellor 3D developers" ] || fail "the entry names publisher $(value Publisher)"
[ "$(value DisplayIcon)" = "$custom\\quellor.exe" ] || fail "the entry shows icon $(value DisplayIcon)"
bytes="$(cat "$custom_dir"/* | wc -c)"
[ "$(value EstimatedSize)" = "$(printf '0x%x' $(((bytes + 1023) / 1024)))" ] ||
  fail "the entry gives the size $(value EstimatedSize) for $bytes bytes"

# 3. Again, silently, and through its pages while the program runs: the
# directory page offers the earlier installation's folder; Return presses
# Install, the box that asks for the program to be closed comes, and once it
# is, Return on the box's Retry goes on, and Return on Close ends.
"$wine" "$setup" /S
check_installed "$version" "installing again"
start_program
"$wine" "$setup" > "$artifacts/installer-setup.log" 2>&1 &
setup_pid=$!
window="$(window_id '^Quellor 3D Setup: ' 60)" || fail "the installer's window did not open"
import -window root "$artifacts/installer_directory.png"
xdotool mousemove --window "$window" 10 10 click 1 key Return
wait_for 30 window_shown '^Quellor 3D Setup$' || fail "Install did not ask for the running program to be closed"
import -window root "$artifacts/installer_running.png"
running "$setup_pid" || fail "the installer ended while the program ran"
check_installed "$version" "the box about the running program"
close_program
box="$(windows_named '^Quellor 3D Setup$' | head -1)"
xdotool mousemove --window "$box" 10 10 click 1 key Return
wait_for 30 window_gone '^Quellor 3D Setup$' || fail "Retry did not close the box"
# Return is pressed in the installer's window until the window goes: it does
# nothing while the files go in, then presses Close. The last picture is of
# the finished page. The window may go between the picture and the press.
for attempt in $(seq 60); do
  import -window root "$work/installer_details.png"
  xdotool mousemove --window "$window" 10 10 click 1 key Return 2> /dev/null || true
  wait_for 1 window_gone '^Quellor 3D Setup: ' && break
done
wait_for 30 ended "$setup_pid" || fail "the installer's pages did not finish"
wait "$setup_pid" || fail "the installer ended with $? through its pages"
cp "$work/installer_details.png" "$artifacts/installer_details.png"
check_installed "$version" "installing through the pages"

# 4. The uninstaller, run in place (_?=) so that its exit code is seen, while
# the program runs: nothing is removed.
start_program
expect_refusal run_silently_with "$custom\\uninstall.exe" "_?=$custom"
check_installed "$version" "a refused uninstallation"
close_program
# The uninstaller copies itself away and runs from there: its work is waited
# for, the entry being the last thing it removes.
entry_gone() { ! "$wine" reg query "$key" > /dev/null 2>&1; }
uninstall() {
  "$wine" "$1\\uninstall.exe" /S
  wait_for 60 entry_gone || fail "the uninstaller left the entry among the installed programs"
  [ ! -e "$shortcut" ] || fail "the uninstaller left the Start-menu entry"
  [ -z "$(copies)" ] || fail "the uninstaller left $(copies)"
}
uninstall "$custom"
[ ! -e "$drive_c/CNC Tools" ] || fail "the uninstaller left $(find "$drive_c/CNC Tools")"

# 5. A parent folder of the user's, left empty, is kept.
mkdir "$drive_c/Tools"
run_silently_with "$setup" '/D=C:\Tools\Quellor 3D'
[ -f "$drive_c/Tools/Quellor 3D/quellor.exe" ] || fail "nothing installed in C:\\Tools\\Quellor 3D"
uninstall 'C:\Tools\Quellor 3D'
[ -d "$drive_c/Tools" ] && [ -z "$(listing "$drive_c/Tools")" ] ||
  fail "the user's folder C:\\Tools holds: $(listing "$drive_c/Tools" 2>&1)"
rmdir "$drive_c/Tools"

# 6. A file of the user's in the program's folder is kept, with the folders
# that hold it; nothing else is.
run_silently_with "$setup" "/D=$custom"
check_installed "$version" "a new installation"
echo "G0 X0 Y0 Z5" > "$custom_dir/part.cnc"
uninstall "$custom"
[ "$(find "$drive_c/CNC Tools" -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')" = "Quellor 3D Quellor 3D/part.cnc " ] ||
  fail "after the uninstallation C:\\CNC Tools holds: $(find "$drive_c/CNC Tools" -mindepth 1 -printf '%P ')"
[ "$(cat "$custom_dir/part.cnc")" = "G0 X0 Y0 Z5" ] || fail "the user's file changed"
[ ! -e "$default_dir" ] || fail "$default_dir exists"
rm -rf "$drive_c/CNC Tools"

# 7. Another folder chosen moves the program: the earlier copy and the
# folders made for it go.
run_silently_with "$setup" "/D=$custom"
moved='C:\Moved\Quellor 3D'
run_silently_with "$setup" "/D=$moved"
check_installed "$version" "a move" "$moved"
[ ! -e "$drive_c/CNC Tools" ] || fail "the move left $(find "$drive_c/CNC Tools")"
uninstall "$moved"
[ ! -e "$drive_c/Moved" ] || fail "the uninstaller left $(find "$drive_c/Moved")"

echo "PASS: upgrade, reinstallation and uninstallation under Wine; pictures in $artifacts"
