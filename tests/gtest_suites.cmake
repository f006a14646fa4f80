# Registers the ctest tests of a test executable's GoogleTest suites. A process runs up to five suites in a
# row, not one, since a sanitized test program costs about a second of CPU to start and to check for leaks
# at its exit; a suite named ...Concurrency runs alone, so the ThreadSanitizer build picks those out by name.
# A test's name is its GoogleTest filter ("A.*:B.*"), so `ctest -R <suite>` still finds it.
# Run after each link: cmake -DEXE=... -DOUT=... -DTIMEOUT=... -P gtest_suites.cmake
execute_process(COMMAND ${EXE} --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status}):\n${errors}")
endif()

set(script "")
function(add_entry filter)
  string(APPEND script "add_test([=[${filter}]=] [==[${EXE}]==] [=[--gtest_filter=${filter}]=])\n"
                       "set_tests_properties([=[${filter}]=] PROPERTIES TIMEOUT ${TIMEOUT})\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

set(batch "")
set(in_batch 0)
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite line starts in the first column and ends with "." (then maybe "  # TypeParam = ...").
  if(NOT line MATCHES "^([^ #][^ ]*)\\.( |$)")
    continue()
  endif()
  set(suite ${CMAKE_MATCH_1})
  if(suite MATCHES "Concurrency$")
    add_entry("${suite}.*")
    continue()
  endif()
  if(batch STREQUAL "")
    set(batch "${suite}.*")
  else()
    string(APPEND batch ":${suite}.*")
  endif()
  math(EXPR in_batch "${in_batch} + 1")
  if(in_batch EQUAL 5)
    add_entry("${batch}")
    set(batch "")
    set(in_batch 0)
  endif()
endforeach()
if(NOT batch STREQUAL "")
  add_entry("${batch}")
endif()
file(WRITE ${OUT}.new "${script}")
file(RENAME ${OUT}.new ${OUT})
