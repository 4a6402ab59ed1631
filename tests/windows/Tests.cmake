# The tests of the Windows build, included by tests/CMakeLists.txt: the line
# buffer's, which are one source for both systems, run through Wine
# (CMAKE_CROSSCOMPILING_EMULATOR).
quellor_platform_test(lines Text quellor_lines)
foreach(unit TStrings LineIndex)
  quellor_platform_test(lines ${unit} quellor_lines_testing)
endforeach()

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
