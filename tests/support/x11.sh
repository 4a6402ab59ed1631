# Shell helpers for the tests that run the real program in a real X window,
# and for the scripts that wait for its window: an X server of their own, the
# windows shown, the file dialog, and Wine (wine.sh). Sourced by a test that
# has set "artifacts" and "work" (a scratch folder it removes); fail() and the
# cleanup trap are set here, and a script with a cleanup of its own defines it
# after sourcing this.
source "$(dirname "${BASH_SOURCE[0]}")/wine.sh"

xvfb_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs a command until it succeeds, for at most $1 seconds.
wait_for() {
  local seconds="$1"; shift
  local deadline=$((SECONDS + seconds))
  until "$@" > /dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

# The ids of the visible windows whose names match $1, one a line. xdotool
# stops at an X error when a window goes away while it looks (BadWindow), as
# windows do while a program starts or a box closes: such a look is made
# again. Returns 1 when no window matches.
windows_named() {
  local ids attempt
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    if ids="$(xdotool search --onlyvisible --name "$1" 2> "$work/xdotool.err")"; then
      printf '%s\n' "$ids"
      return 0
    fi
    [ -s "$work/xdotool.err" ] || return 1
  done
  echo "xdotool: $(cat "$work/xdotool.err")" >&2
  return 2
}
window_shown() { windows_named "$1" > /dev/null; }
window_gone() {
  local status=0
  windows_named "$1" > /dev/null || status=$?
  [ "$status" -eq 1 ]
}
# The id of the first visible window whose name matches $1, once there is
# one, waiting at most $2 seconds.
window_id() {
  wait_for "$2" window_shown "$1" || return 1
  windows_named "$1" | head -1
}

# Starts an X server of the test's own on a free display between $1 and $2,
# and points DISPLAY at it.
start_xvfb() {
  local display=""
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || fail "no free display between :$1 and :$2"
  # -noreset: the server would otherwise reset, refusing connections for a
  # moment, each time its last client (the readiness probe) disconnects.
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset > "$artifacts/xvfb-${display#:}.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
  unset QT_QPA_PLATFORM
  wait_for 20 xdotool getdisplaygeometry || fail "Xvfb did not start"
}

# Presses "Open_File" of the Windows program's window $1 from the keyboard
# (Tab from the edit box, then Return) and waits for the file dialog, at most
# five times: after a Return that opened none, a click into the edit box (at
# 8, 8, size 449 x 21) gives the window the keyboard again, which no window
# manager does. Returns 1 when no dialog came.
open_file_dialog() {
  local attempt
  for attempt in 1 2 3 4 5; do
    xdotool key Tab Return
    wait_for 10 window_shown '^Open$' && return 0
    echo "Return on Open_File opened no dialog; clicking into the window again" >&2
    xdotool mousemove --window "$1" 200 18 click 1
  done
  wait_for 1 window_shown '^Open$'
}

# A Windows path of a file here, for a program under Wine, which shows the
# root of the file system as Z:.
windows_path() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }

# Wine's desktop for the Windows program's tests: an X server of their own
# range (the Linux window tests and the accessibility test take theirs below
# 400), the prefix in WINEPREFIX made on its first use, and the prefix's Wine
# server stopped with the test. $1 is the wine program; $2 and $3, if given,
# narrow the range of displays (the installer's test takes 450 to 499).
#
# Wine takes the machine's fonts through fontconfig, and Wine 8 crashes in
# its text layout when a Cyrillic name reaches an edit control while the
# Liberation fonts (fonts-liberation2, on most desktops) are among them. The
# tests pin their font set to DejaVu (fonts-dejavu-core), whatever else the
# machine has, so that they see the same fonts on every machine.
start_wine_desktop() {
  start_xvfb "${2:-400}" "${3:-499}"
  wine_program="$1"
  pin_wine_fonts
  trap 'cleanup; stop_wine' EXIT
  # A prefix records the fonts that it was made with and loads them at every
  # start: one made before the pin is made again.
  if [ -f "$WINEPREFIX/system.reg" ] && [ ! -f "$WINEPREFIX/quellor-fonts-pinned" ]; then
    rm -rf "$WINEPREFIX"
  fi
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    start_wine "$artifacts/wineboot.log"
    touch "$WINEPREFIX/quellor-fonts-pinned"
  fi
}

# Points fontconfig at a configuration of the tests' own that holds the DejaVu
# fonts alone, with its cache in the scratch folder.
pin_wine_fonts() {
  local fonts=/usr/share/fonts/truetype/dejavu
  [ -f "$fonts/DejaVuSans.ttf" ] || fail "the DejaVu fonts (fonts-dejavu-core) are not installed"
  mkdir -p "$work/fontconfig"
  cat > "$work/fontconfig/fonts.conf" << EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$fonts</dir>
  <cachedir>$work/fontconfig/cache</cachedir>
</fontconfig>
EOF
  export FONTCONFIG_FILE="$work/fontconfig/fonts.conf"
  if fc-list : file | grep -v "^$fonts/" | grep -q .; then
    fail "fontconfig still lists other fonts: $(fc-list : file | grep -v "^$fonts/" | head -3)"
  fi
}
