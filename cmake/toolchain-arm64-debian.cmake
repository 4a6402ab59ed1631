# Cross-builds for arm64 on a Debian machine of another architecture, with
# Debian's own tools: the cross compiler of crossbuild-essential-arm64 and the
# arm64 libraries of the multiarch root (qt6-base-dev:arm64,
# libgtest-dev:arm64). Qt's code generators, moc and uic, are the build
# machine's own.
#
# Tests run their arm64 programs through qemu-user, named here rather than
# left to a binfmt_misc registration that a container may not have; the
# dynamic loader and the libraries come from the multiarch root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# pkg-config only through the cross wrapper of the target's name, where one is
# installed: the build machine's own would hand over its own libraries. The
# build asks pkg-config for nothing of its own.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

# Qt finds its host tools under the build machine's prefix.
set(QT_HOST_PATH /usr)

find_program(QUELLOR_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUELLOR_QEMU_AARCH64})
