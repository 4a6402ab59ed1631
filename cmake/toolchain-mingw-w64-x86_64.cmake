# Cross-builds the Windows program (x86_64) on a Debian machine with Debian's
# MinGW-w64 compilers, the posix thread model (std::thread and std::mutex on
# winpthreads). The C++ runtime, libgcc and winpthreads are linked in
# statically, so that quellor.exe and the test programs need no DLL beside
# them: only the system's own.
#
# Tests run their Windows programs through Wine, named here rather than left
# to a binfmt_misc registration that a container may not have. Wine keeps its
# prefix where WINEPREFIX says; scripts/test.sh gives it one in the build
# folder and starts and stops its server.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUELLOR_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUELLOR_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELLOR_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELLOR_MINGW}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUELLOR_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian 12 names Wine's 64-bit loader wine64 (package wine64) and its
# wrapper wine (package wine); later releases have wine alone.
find_program(QUELLOR_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(QUELLOR_WINE NAMES wine64 wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUELLOR_WINE})
