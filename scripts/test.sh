#!/usr/bin/env bash
# Builds Quellor 3D and runs every test: the test suite, the same suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer, each fuzzer for a
# bounded time, and the suite of the arm64 build under user-mode emulation.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh run test arm64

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
