#!/usr/bin/env bash
# Builds Quellor 3D and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
cmake --preset default
cmake --build --preset default
exec build/default/app/quellor
