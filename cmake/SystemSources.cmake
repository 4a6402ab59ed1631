# Each platform folder keeps the code of each system beside the headers that
# promise what it does, in a folder of its own: posix/ for Linux (qt/ for the
# widgets, which are Qt's there) and win32/ for Windows, built with MinGW-w64
# (cmake/toolchain-mingw-w64-x86_64.cmake, the windows preset). Every target
# that has sources of one system alone names them here, the same way:
#
#   quellor_system_sources(<target> [INCLUDE PUBLIC|PRIVATE]
#                          POSIX <source>... WIN32 <source>...)
#
# adds to <target> the sources listed for the system that the build is for,
# and none of the other's. With INCLUDE, the folder that holds the first of
# them becomes one of <target>'s include directories, PUBLIC or PRIVATE: that
# system's own headers, which the headers above it never name.
function(quellor_system_sources target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "INCLUDE" "POSIX;WIN32")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_POSIX OR NOT arg_WIN32)
    message(FATAL_ERROR "quellor_system_sources(${target}): give POSIX and WIN32 sources, and nothing else")
  endif()
  if(WIN32)
    set(sources ${arg_WIN32})
  else()
    set(sources ${arg_POSIX})
  endif()
  target_sources(${target} PRIVATE ${sources})
  if(arg_INCLUDE)
    list(GET sources 0 first)
    get_filename_component(folder ${first} DIRECTORY)
    target_include_directories(${target} ${arg_INCLUDE} ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  endif()
endfunction()
