#!/usr/bin/env bash
# Builds Quellor 3D and opens its window. Installs only what building and
# running the program needs, and builds the program alone, without the tests,
# in build/program/ (the program preset). The tests' build, build/default/,
# is a folder of its own: configuring with or without the tests is a cache
# setting that each configure sets again, so one folder shared by the two
# would be switched over, and the other's build redone, each time the other
# script runs; and configuring the tests needs GoogleTest, which running the
# program does not.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh run
cmake --preset program
cmake --build --preset program
exec build/program/app/quellor
