# The tests of the Windows build, included by tests/CMakeLists.txt: the line
# buffer's, which are one source for both systems, run through Wine
# (CMAKE_CROSSCOMPILING_EMULATOR).
quellor_platform_test(lines Text quellor_lines)
foreach(unit TStrings LineIndex)
  quellor_platform_test(lines ${unit} quellor_lines_testing)
endforeach()

# The Windows program in a real X window under Wine, driven with xdotool:
# golden programs, a Cyrillic one, and a save that fails.
add_test(NAME app_windows_end_to_end
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/app/windows_end_to_end.sh
                 ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:quellor>
                 ${CMAKE_CURRENT_SOURCE_DIR}/data ${PROJECT_BINARY_DIR}/test-artifacts
                 ${PROJECT_BINARY_DIR}/wineprefix-window)
set_tests_properties(app_windows_end_to_end PROPERTIES TIMEOUT 200)
# The program's imports, the zip, and the installer with its uninstaller.
add_test(NAME packaging_windows
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_packages.sh
                 ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:quellor>
                 ${PROJECT_BINARY_DIR}/quellor-${PROJECT_VERSION}-windows-x86_64.zip
                 ${PROJECT_BINARY_DIR}/quellor-${PROJECT_VERSION}-windows-x86_64-setup.exe
                 ${CMAKE_OBJDUMP})

# Under an emulator a test program runs several times slower than natively:
# each test's time limit is three times its native one.
get_property(quellor_tests DIRECTORY PROPERTY TESTS)
foreach(test ${quellor_tests})
  get_test_property(${test} TIMEOUT timeout)
  if(timeout)
    math(EXPR timeout "${timeout} * 3")
    set_tests_properties(${test} PROPERTIES TIMEOUT ${timeout})
  endif()
endforeach()
