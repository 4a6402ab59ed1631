#!/usr/bin/env bash
# Makes the Debian package as `cpack -G DEB` does in the build folder and
# checks it as a user's machine meets it: the file's name and contents, the
# dependencies that dpkg-shlibdeps found, no error from lintian, a valid
# software-centre entry and desktop entry, and the program, unpacked with
# dpkg-deb -x, starting in a real window under Xvfb.
#
# usage: package.sh BUILD_DIR VERSION ARTIFACT_DIR
set -euo pipefail
build="$1" version="$2" artifacts="$3"
mkdir -p "$artifacts"
work="$(mktemp -d)"
source "$(dirname "$0")/../support/x11.sh"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$artifacts/cpack.log" 2>&1 \
  || fail "cpack failed: $(cat "$artifacts/cpack.log")"
deb="$work/out/quellor_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $(basename "$deb") in $(ls "$work/out")"

id=org.quellor.quellor3d
contents="$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$')"
expected="./usr/bin/quellor
./usr/share/applications/$id.desktop
./usr/share/doc/quellor/changelog.gz
./usr/share/doc/quellor/copyright
./usr/share/icons/hicolor/32x32/apps/quellor.png
./usr/share/icons/hicolor/64x64/apps/quellor.png
./usr/share/man/man1/quellor.1.gz
./usr/share/metainfo/$id.metainfo.xml"
[ "$(sort <<< "$contents")" = "$expected" ] || fail "the package holds:
$contents"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6; do
  grep -q "$library" <<< "$depends" || fail "no $library in Depends: $depends"
done
echo "ok: $(basename "$deb") holds the program and its desktop files; Depends: $depends"

lintian --tag-display-limit 0 "$deb" > "$artifacts/lintian.log" 2>&1 || true
if grep -q '^E:' "$artifacts/lintian.log"; then fail "lintian: $(grep '^E:' "$artifacts/lintian.log")"; fi
echo "ok: lintian reports no error ($(grep -c '^[WI]:' "$artifacts/lintian.log" || true) warnings and notes)"

dpkg-deb -x "$deb" "$work/root"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$id.metainfo.xml" \
  || fail "the metainfo does not validate"
appstreamcli validate-tree --no-net "$work/root" || fail "the installed tree does not validate"
desktop-file-validate "$work/root/usr/share/applications/$id.desktop" || fail "the desktop entry does not validate"
grep -qx "License: Expat" "$work/root/usr/share/doc/quellor/copyright" || fail "no licence in the copyright file"
echo "ok: the software-centre entry, the desktop entry and the copyright file are valid"

start_xvfb 200 299
"$work/root/usr/bin/quellor" > "$artifacts/package-quellor.log" 2>&1 &
app_pid=$!
wait_for 20 xdotool search --onlyvisible --name '^Quellor 3D$' \
  || fail "the unpacked program showed no window: $(cat "$artifacts/package-quellor.log")"
import -window root "$artifacts/package-window.png"
kill -0 "$app_pid" || fail "the unpacked program ended"
echo "PASS: the unpacked program opened its window"
