# Shell helpers for the tests that run the real program in a real X window.
# Sourced by a test that has set "artifacts" and "work" (a scratch folder it
# removes); fail() and the cleanup trap are set here.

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

# Starts an X server of the test's own on a free display between $1 and $2,
# and points DISPLAY at it.
start_xvfb() {
  local display=""
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
  done
  [ -n "$display" ] || fail "no free display"
  # -noreset: the server would otherwise reset, refusing connections for a
  # moment, each time its last client (the readiness probe) disconnects.
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset > "$artifacts/xvfb-${display#:}.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
  unset QT_QPA_PLATFORM
  wait_for 20 xdotool getdisplaygeometry || fail "Xvfb did not start"
}

# A Windows path of a file here, for a program under Wine, which shows the
# root of the file system as Z:.
windows_path() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }

# Wine's desktop for the Windows program's tests: an X server of their own
# range (the Linux window tests and the accessibility test take theirs below
# 400), the prefix in WINEPREFIX made on its first use, and the prefix's Wine
# server stopped with the test. $1 is the wine program.
start_wine_desktop() {
  start_xvfb 400 499
  wine_program="$1"
  trap 'cleanup; "$(dirname "$wine_program")/wineserver" -k 2> /dev/null || wineserver -k 2> /dev/null || true' EXIT
  mkdir -p "$WINEPREFIX"
  [ -f "$WINEPREFIX/system.reg" ] || "$wine_program" wineboot -i > "$artifacts/wineboot.log" 2>&1
}
