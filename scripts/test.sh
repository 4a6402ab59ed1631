#!/usr/bin/env bash
# Builds Quellor 3D and runs every test: the test suite, the same suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer, and each fuzzer for
# a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh

cmake --preset default
cmake --build --preset default
ctest --preset default

cmake --preset asan
cmake --build --preset asan
ctest --preset asan

cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz
