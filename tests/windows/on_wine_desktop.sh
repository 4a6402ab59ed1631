#!/usr/bin/env bash
# Runs a Windows test program that makes windows of the system's own: under
# Wine, on an X server of its own, in a Wine prefix of its own whose desktop
# has that display. The suite's prefix cannot show a window: Wine's desktop
# takes the display of the first program that starts in a prefix, and the
# suite's programs start without one. The fonts are pinned as for the
# window's test (tests/support/x11.sh); the prefix is made on the first run.
#
# usage: on_wine_desktop.sh WINE WINEPREFIX ARTIFACT_DIR TEST.exe [ARGUMENTS...]
set -euo pipefail
wine="$1" artifacts="$3"
export WINEPREFIX="$(realpath -m "$2")"
shift 3
mkdir -p "$artifacts"
work="$(mktemp -d)"
export WINEDEBUG="${WINEDEBUG:--all}"

source "$(dirname "$0")/../support/x11.sh"
start_wine_desktop "$wine" 500 549
"$wine" "$@"
