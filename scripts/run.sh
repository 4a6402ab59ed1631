#!/usr/bin/env bash
# Builds Quellor 3D and opens its window. Installs only what building and
# running the program needs, and builds the program alone, without the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh run
cmake --preset default -DQUELLOR_BUILD_TESTS=OFF
cmake --build --preset default
exec build/default/app/quellor
