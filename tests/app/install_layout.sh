#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that the program, its
# desktop entry and its icon land where a desktop's menu looks for them.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
status=0
for file in bin/quellor share/applications/quellor.desktop share/icons/hicolor/32x32/apps/quellor.png; do
  if [ -e "$prefix/$file" ]; then echo "installed $file"; else echo "MISSING $file"; status=1; fi
done
[ -x "$prefix/bin/quellor" ] || { echo "bin/quellor is not executable"; status=1; }
grep -qx "Exec=quellor" "$prefix/share/applications/quellor.desktop" || { echo "wrong Exec"; status=1; }
grep -qx "Icon=quellor" "$prefix/share/applications/quellor.desktop" || { echo "wrong Icon"; status=1; }
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$prefix/share/applications/quellor.desktop" || status=1
fi
exit $status
