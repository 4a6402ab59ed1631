#!/usr/bin/env bash
# Cross-builds the Windows program (x86_64) with MinGW-w64: build/windows/
# gets quellor.exe, which needs nothing installed beside it, the portable
# quellor-<version>-windows-x86_64.zip and the installer
# quellor-<version>-windows-x86_64-setup.exe. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh run windows windowsapp

cmake --preset windows -DQUELLOR_BUILD_TESTS=OFF
cmake --build --preset windows
ls -l build/windows/app/quellor.exe build/windows/quellor-*-windows-x86_64*
