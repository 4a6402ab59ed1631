#!/usr/bin/env bash
# Builds Quellor 3D and runs every test: the test suite, the same suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer, each fuzzer for a
# bounded time, the suite of the arm64 build under user-mode emulation, the
# suite of the Windows build under Wine, and two builds of the packages that
# must be the same byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh run test arm64 windows windowsapp

# The default build also serves the program of scripts/run.sh, which leaves
# the tests out.
cmake --preset default -DQUELLOR_BUILD_TESTS=ON
cmake --build --preset default
ctest --preset default

cmake --preset asan
cmake --build --preset asan
ctest --preset asan

cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz

cmake --preset arm64
cmake --build --preset arm64
ctest --preset arm64

# The Windows build also serves the packages of scripts/windows.sh, which
# leaves the tests out.
cmake --preset windows -DQUELLOR_BUILD_TESTS=ON
cmake --build --preset windows
# Wine keeps its prefix in the build folder, made by wineboot without a
# display or a network (no Mono, no Gecko). One wineserver, and the services
# that wineboot starts in it, stay up for all the test programs, away from
# ctest's output pipes (a service started by a test would hold its pipe open
# and keep ctest waiting); they are stopped afterwards, whatever the outcome.
# The window's test runs in a prefix of its own (tests/app/windows_end_to_end.sh).
export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -p >/dev/null 2>&1
env -u DISPLAY wineboot -i >/dev/null 2>&1
ctest --preset windows

# Last, two clean builds of the packages in two new folders, which must make
# the same files byte for byte.
bash tests/packaging/reproducible.sh
