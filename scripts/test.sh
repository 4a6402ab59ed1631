#!/usr/bin/env bash
# Builds Quellor 3D and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
cmake --preset default
cmake --build --preset default
ctest --preset default
