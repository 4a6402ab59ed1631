# Two builds of the same sources make the same program and packages, byte for
# byte, whatever folder each is built in and whenever it runs
# (tests/packaging/reproducible.sh builds twice and compares).
#
# The packages date their files by the date of the sources,
# QUELLOR_SOURCE_DATE_EPOCH, in seconds since 1970 (SOURCE_DATE_EPOCH, as
# reproducible-builds.org defines it), taken from the first of:
#   - the environment's SOURCE_DATE_EPOCH, for a distribution's build;
#   - in a git checkout, the time of its last commit;
#   - in a copy made by `git archive`, the same time, which git writes into
#     packaging/source-date (export-subst in .gitattributes);
#   - in any other copy, the release date of the newest entry of
#     packaging/changelog.in, as Debian's tools date a package by its
#     changelog.
function(quellor_source_date)
  set(source_date_file ${PROJECT_SOURCE_DIR}/packaging/source-date)
  set(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog.in)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source_date_file} ${changelog})
  set(date "")
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(date "$ENV{SOURCE_DATE_EPOCH}")
    set(origin "the environment's SOURCE_DATE_EPOCH")
  endif()
  if(date STREQUAL "" AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    find_package(Git QUIET)
    if(GIT_FOUND)
      execute_process(
        COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
        OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
      if(NOT failed AND commit_time MATCHES "^[0-9]+$")
        set(date ${commit_time})
        set(origin "the last commit")
        # A new commit (or another one checked out) moves HEAD's log, and with
        # it the date: the build configures itself again.
        execute_process(
          COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} rev-parse --path-format=absolute --git-path logs/HEAD
          OUTPUT_VARIABLE head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(EXISTS "${head_log}")
          set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${head_log})
        endif()
      endif()
    endif()
  endif()
  if(date STREQUAL "")
    file(STRINGS ${source_date_file} archived LIMIT_COUNT 1)
    if(archived MATCHES "^[0-9]+$")
      set(date ${archived})
      set(origin "the commit that git archive wrote into packaging/source-date")
    endif()
  endif()
  if(date STREQUAL "")
    # The trailer line of an entry: " -- Maintainer <address>  Day, DD Mon YYYY HH:MM:SS +ZZZZ".
    file(STRINGS ${changelog} trailer REGEX "^ -- .*  [A-Z][a-z][a-z], " LIMIT_COUNT 1)
    string(REGEX REPLACE "^ -- .*  " "" release_date "${trailer}")
    execute_process(
      COMMAND date --utc "--date=${release_date}" +%s
      OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR release_date STREQUAL "")
      message(FATAL_ERROR "No release date in the newest entry of ${changelog}")
    endif()
    set(origin "the release date in packaging/changelog.in")
  endif()
  if(NOT date MATCHES "^[0-9]+$")
    message(FATAL_ERROR "The date of the sources, from ${origin}, is no count of seconds: ${date}")
  endif()
  set(QUELLOR_SOURCE_DATE_EPOCH ${date} PARENT_SCOPE)
  message(STATUS "Date of the sources: ${date}, from ${origin}")
endfunction()
quellor_source_date()

# Paths that the compiler writes into the objects (debug information,
# __FILE__) are relative to the source folder, as Debian's build flags make
# them: `./app/TForm1.cpp`, and a build folder inside the source folder, as
# the presets make, `./build/<preset>`. A build folder elsewhere is written
# as `./build`.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.)
file(RELATIVE_PATH binary_dir_in_source ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
if(binary_dir_in_source MATCHES "^\\.\\./")
  add_compile_options(-ffile-prefix-map=${PROJECT_BINARY_DIR}=./build)
endif()

# A Windows program's header holds no time of its link: the linker leaves the
# time stamp at zero (and the checksum, computed over the header, follows).
if(MINGW)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
