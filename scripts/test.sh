#!/usr/bin/env bash
# Builds Quellor 3D and runs every test: the test suite, the same suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer, each fuzzer for a
# bounded time, the suite of the arm64 build under user-mode emulation, the
# suite of the Windows build under Wine, and two builds of the packages that
# must be the same byte for byte.
#
# Each suite is a workflow preset of CMakePresets.json, which configures its
# build in build/<suite>/, builds it and runs its tests. The program alone
# that scripts/run.sh builds has a folder of its own (build/program/); the
# Windows build's folder also serves the packages of scripts/windows.sh,
# configured alike.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh run test arm64 windows windowsapp
source tests/support/wine.sh

for suite in default asan fuzz arm64 windows; do
  if [ "$suite" = windows ]; then
    # Wine keeps its prefix in the build folder, made by wineboot without a
    # display or a network (no Mono, no Gecko). One wineserver, and the
    # services that wineboot starts in it, stay up for all the test programs,
    # away from ctest's output pipes (a service started by a test would hold
    # its pipe open and keep ctest waiting); they are stopped afterwards,
    # whatever the outcome. They start before the workflow, whose steps run
    # in one command, and stay up through its build. The window's test runs in
    # a prefix of its own (tests/app/windows_end_to_end.sh).
    export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    trap stop_wine EXIT
    (unset DISPLAY; start_wine /dev/null)
  fi
  cmake --workflow --preset "$suite"
done

# Last, two clean builds of the packages in two new folders, which must make
# the same files byte for byte.
bash tests/packaging/reproducible.sh
