# Shell helpers for running the Windows build's programs under Wine, sourced
# by scripts/test.sh for the Windows suite and, through x11.sh, by the tests
# that show the program's windows. Nothing here exits or sets a trap: the
# caller stops Wine (stop_wine) when it ends.
#
# Wine keeps a Windows installation of its own, the prefix, in the folder
# WINEPREFIX, and one server for each prefix, which every program in it talks
# to. wine_program names the wine to run (wine, or the path of wine64 that
# ctest runs the tests with); the server is the one installed beside it.
wine_program="${wine_program:-wine}"

# Runs the Wine server of wine_program with the arguments given: -p keeps it
# up while no program runs, -k ends it and every program of the prefix.
wine_server() {
  local beside
  beside="$(dirname "$(command -v "$wine_program" || echo "$wine_program")")/wineserver"
  if [ -x "$beside" ]; then "$beside" "$@"; else wineserver "$@"; fi
}

# Starts Wine in WINEPREFIX, making its folder: the prefix's server, kept up
# until stop_wine ends it, whatever programs come and go; then wineboot -i,
# which makes the prefix on its first use (a minute; without Mono and Gecko
# when WINEDLLOVERRIDES leaves them out), and starts the services that Wine's
# programs share, once for all of them, so that no later program starts them
# with its own output still open. wineboot runs on the caller's DISPLAY, if
# any: Wine's desktop takes the display of the first program that starts in a
# prefix. wineboot's output goes to $1.
start_wine() {
  mkdir -p "$WINEPREFIX"
  wine_server -p > /dev/null 2>&1
  "$wine_program" wineboot -i > "$1" 2>&1
}

# Ends the prefix's server and every program in it; quiet when none runs.
stop_wine() { wine_server -k 2> /dev/null || true; }
