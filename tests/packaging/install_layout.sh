#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that the program, its
# desktop entry, icons, software-centre entry and manual page land where a
# desktop and its software centre look for them.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
status=0
desktop=share/applications/org.quellor.quellor3d.desktop
icons=(share/icons/hicolor/scalable/apps/quellor.svg)
for size in 16 24 32 48 64 128 256; do icons+=("share/icons/hicolor/${size}x${size}/apps/quellor.png"); done
for file in bin/quellor "$desktop" "${icons[@]}" \
            share/metainfo/org.quellor.quellor3d.metainfo.xml share/man/man1/quellor.1.gz; do
  if [ -e "$prefix/$file" ]; then echo "installed $file"; else echo "MISSING $file"; status=1; fi
done
[ -x "$prefix/bin/quellor" ] || { echo "bin/quellor is not executable"; status=1; }
grep -qx "Exec=quellor" "$prefix/$desktop" || { echo "wrong Exec"; status=1; }
grep -qx "Icon=quellor" "$prefix/$desktop" || { echo "wrong Icon"; status=1; }
grep -qx "StartupWMClass=quellor" "$prefix/$desktop" || { echo "no StartupWMClass"; status=1; }
desktop-file-validate "$prefix/$desktop" || status=1
exit $status
