# Registers one ctest test per GoogleTest suite of a test executable: a process per suite, not per test,
# since a sanitized test program costs about a second of CPU to start and to check for leaks at its exit.
# Run after each link: cmake -DEXE=... -DOUT=... -DTIMEOUT=... -P gtest_suites.cmake
execute_process(COMMAND ${EXE} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}):\n${errors}")
endif()

string(REPLACE "\n" ";" lines "${listing}")
set(script "")
foreach(line IN LISTS lines)
  # A suite line starts in the first column and ends with "." (then maybe "  # TypeParam = ...").
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite ${CMAKE_MATCH_1})
    string(APPEND script "add_test([=[${suite}.*]=] [==[${EXE}]==] [=[--gtest_filter=${suite}.*]=])\n"
                         "set_tests_properties([=[${suite}.*]=] PROPERTIES TIMEOUT ${TIMEOUT})\n")
  endif()
endforeach()
file(WRITE ${OUT}.new "${script}")
file(RENAME ${OUT}.new ${OUT})
