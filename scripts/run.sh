#!/usr/bin/env bash
# Builds Quellor 3D and opens its window. Installs only what building and
# running the program needs, and builds the program alone, without the tests,
# in build/program/ (the program preset). The tests' build, build/default/,
# is a folder of its own: with or without the tests is a cache setting that
# each configure sets again, so in one shared folder each script would switch
# it over for the other, which then builds part of its build again (the
# program's resources and links, the bench's and the window tests' links),
# and ctest there would run the tests of an earlier build. Configuring the
# tests also needs GoogleTest, which running the program does not.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh run
cmake --preset program
cmake --build --preset program
exec build/program/app/quellor
