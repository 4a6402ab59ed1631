# The tests of the Windows build, included by tests/CMakeLists.txt: the line
# buffer's, which are one source for both systems, run through Wine
# (CMAKE_CROSSCOMPILING_EMULATOR).
quellor_platform_test(memory GrowableArray quellor_memory)
quellor_platform_test(memory/win32 JobMemoryLimit quellor_memory)
# Its one case skips where the system keeps no job limit (Wine): ctest says so.
set_tests_properties(platform_JobMemoryLimit_test PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
quellor_platform_test(lines Text quellor_lines)
foreach(unit TStrings LineIndex)
  quellor_platform_test(lines ${unit} quellor_lines_testing)
endforeach()

# What the Windows code of files and widgets shares of the system's edge:
# names between UTF-8 and UTF-16, the names that UTF-8 cannot carry, the
# buffers that grow until the system's text fits, its words for an error.
foreach(unit WideText SystemText)
  quellor_platform_test(win32 ${unit} quellor_win32)
endforeach()

# The Win32 widgets' own logic: the boxes' wrapping; on the system's own
# windows, the focused button, the form's smallest size and first
# activation, the gauge's pixels, the edit box's text, the reasons of the
# system's codes, inside the application object.
add_executable(platform_widgets_TextWrap_test platform/widgets/win32/TextWrap_test.cpp)
target_link_libraries(platform_widgets_TextWrap_test PRIVATE quellor_widgets GTest::gtest_main quellor_warnings)
add_test(NAME platform_widgets_TextWrap_test COMMAND platform_widgets_TextWrap_test)
set_tests_properties(platform_widgets_TextWrap_test PROPERTIES TIMEOUT 300)

# A test program that makes windows runs on a Wine desktop of its own, with
# a display (windows/on_wine_desktop.sh).
function(quellor_windowed_test name)
  add_test(NAME ${name}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/on_wine_desktop.sh
                   ${CMAKE_CROSSCOMPILING_EMULATOR} ${PROJECT_BINARY_DIR}/wineprefix-widgets
                   ${PROJECT_BINARY_DIR}/test-artifacts $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES TIMEOUT 200 RESOURCE_LOCK wineprefix-widgets)
endfunction()
add_executable(platform_widgets_TForm_test platform/widgets/win32/TForm_test.cpp)
target_link_libraries(platform_widgets_TForm_test PRIVATE quellor_widgets GTest::gtest quellor_warnings)
quellor_windowed_test(platform_widgets_TForm_test)

# The Win32 window that the generator made from the stored form, against the
# stored form itself (Wine shows the build machine's root as drive Z:).
set(stored_form ${PROJECT_SOURCE_DIR}/app/TForm1.ui)
if(CMAKE_HOST_UNIX)
  set(stored_form Z:${stored_form})
endif()
add_executable(app_TForm1_windows_test app/win32/TForm1_test.cpp)
target_link_libraries(app_TForm1_windows_test PRIVATE quellor_form GTest::gtest quellor_warnings)
target_compile_definitions(app_TForm1_windows_test PRIVATE QUELLOR_FORM_FILE="${stored_form}")
quellor_windowed_test(app_TForm1_windows_test)

# The file layer on Windows, as far as Wine answers for it.
quellor_platform_test(files/win32 WindowsFiles quellor_files)
target_include_directories(platform_WindowsFiles_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/files/win32
                                                              ${PROJECT_SOURCE_DIR}/platform/files/common)
# Its judgement of rights, from its own header.
quellor_platform_test(files/win32 FileSecurity quellor_files)
target_include_directories(platform_FileSecurity_test PRIVATE ${PROJECT_SOURCE_DIR}/platform/files/win32)

# One load or save from the command line: names that arrive in UTF-16, here,
# and the checks that only Windows answers (check-on-windows.ps1).
add_executable(quellor-file-check windows/file_check.cpp)
target_link_libraries(quellor-file-check PRIVATE quellor_files quellor_warnings)
target_link_options(quellor-file-check PRIVATE -municode)
quellor_runnable(file_check quellor-file-check)
add_dependencies(platform_WindowsFiles_test quellor-file-check)
add_test(NAME windows_file_check_names
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/windows/file_check_names.sh ${file_check}
                 ${CMAKE_CURRENT_BINARY_DIR}/file-check-names)
set_tests_properties(windows_file_check_names PROPERTIES TIMEOUT 60)

# The Windows program in a real X window under Wine, driven with xdotool:
# golden programs, a Cyrillic one, and a save that fails.
add_test(NAME app_windows_end_to_end
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/app/windows_end_to_end.sh
                 ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:quellor>
                 ${CMAKE_CURRENT_SOURCE_DIR}/data ${PROJECT_BINARY_DIR}/test-artifacts
                 ${PROJECT_BINARY_DIR}/wineprefix-window)
set_tests_properties(app_windows_end_to_end PROPERTIES TIMEOUT 200 RESOURCE_LOCK wineprefix-window)
# Every golden program converted by the Windows bench through the window's
# handlers, in the same prefix.
add_test(NAME bench_windows_golden
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/bench/windows_golden.sh
                 ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:quellor-bench>
                 ${CMAKE_CURRENT_SOURCE_DIR}/data ${PROJECT_BINARY_DIR}/test-artifacts
                 ${PROJECT_BINARY_DIR}/wineprefix-window)
set_tests_properties(bench_windows_golden PROPERTIES TIMEOUT 300 RESOURCE_LOCK wineprefix-window)
# The program's imports, the zip, and the installer with its uninstaller.
add_test(NAME packaging_windows
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_packages.sh
                 ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:quellor>
                 ${PROJECT_BINARY_DIR}/quellor-${PROJECT_VERSION}-windows-x86_64.zip
                 ${PROJECT_BINARY_DIR}/quellor-${PROJECT_VERSION}-windows-x86_64-setup.exe
                 ${CMAKE_OBJDUMP})
# The installer on an upgrade, over a running program, and on an
# uninstallation, in a prefix and on a display of its own.
add_test(NAME packaging_windows_installer
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/packaging/windows_installer.sh
                 ${CMAKE_CROSSCOMPILING_EMULATOR}
                 ${PROJECT_BINARY_DIR}/quellor-${PROJECT_VERSION}-windows-x86_64-setup.exe
                 ${PROJECT_BINARY_DIR}/packaging/windows/quellor.nsi ${MAKENSIS} ${PROJECT_VERSION}
                 ${PROJECT_BINARY_DIR}/test-artifacts ${PROJECT_BINARY_DIR}/wineprefix-installer)
set_tests_properties(packaging_windows_installer PROPERTIES TIMEOUT 200 RESOURCE_LOCK wineprefix-installer)

quellor_emulated_timeouts()
