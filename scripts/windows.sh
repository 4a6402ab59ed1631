#!/usr/bin/env bash
# Cross-builds the Windows program (x86_64) with MinGW-w64 and its packages,
# and lists what to ship, all in build/windows/: the portable
# quellor-<version>-windows-x86_64.zip, the installer
# quellor-<version>-windows-x86_64-setup.exe, and the stripped program that
# both hold, packaging/windows/Quellor3D/quellor.exe, which needs nothing
# installed beside it. app/quellor.exe is the same program unstripped, with
# its debug information: for debugging only. Installs what it needs first.
#
# The folder is the Windows suite's too (scripts/test.sh): both configure it
# alike, the tests included (their GoogleTest is among the packages that the
# cross build needs anyway), and this script builds the packages alone
# (the windows-packages build preset), not the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh run windows windowsapp

cmake --preset windows
cmake --build --preset windows-packages
echo "To ship:"
ls -l build/windows/quellor-*-windows-x86_64* build/windows/packaging/windows/Quellor3D/quellor.exe
