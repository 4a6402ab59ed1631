#!/usr/bin/env bash
# Cross-builds the Windows program (x86_64) with MinGW-w64 and its packages,
# and lists what to ship, all in build/windows/: the portable
# quellor-<version>-windows-x86_64.zip, the installer
# quellor-<version>-windows-x86_64-setup.exe, and the stripped program that
# both hold, packaging/windows/Quellor3D/quellor.exe, which needs nothing
# installed beside it. app/quellor.exe is the same program unstripped, with
# its debug information: for debugging only. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh run windows windowsapp

cmake --preset windows -DQUELLOR_BUILD_TESTS=OFF
cmake --build --preset windows
echo "To ship:"
ls -l build/windows/quellor-*-windows-x86_64* build/windows/packaging/windows/Quellor3D/quellor.exe
