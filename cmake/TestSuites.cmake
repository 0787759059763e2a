# Read by ctest (through a directory's TEST_INCLUDE_FILES) each time it runs:
# lists the suites of one GoogleTest binary and adds one test per suite,
# which runs that suite's cases in one process. A failing case is still
# named: its test's output (shown on failure) has gtest's FAILED lines.
#
# Expects ORVIDA_SUITES_BINARY (the test program) and ORVIDA_SUITES_LABEL.
if(NOT EXISTS "${ORVIDA_SUITES_BINARY}")
  # Not built: one test that fails, so the gap cannot pass unnoticed.
  add_test("${ORVIDA_SUITES_LABEL}_NOT_BUILT" "${ORVIDA_SUITES_BINARY}")
  set_tests_properties("${ORVIDA_SUITES_LABEL}_NOT_BUILT" PROPERTIES LABELS "${ORVIDA_SUITES_LABEL}")
  return()
endif()
execute_process(COMMAND "${ORVIDA_SUITES_BINARY}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_errors RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  add_test("${ORVIDA_SUITES_LABEL}_LIST_FAILED" "${ORVIDA_SUITES_BINARY}" --gtest_list_tests)
  set_tests_properties("${ORVIDA_SUITES_LABEL}_LIST_FAILED" PROPERTIES LABELS "${ORVIDA_SUITES_LABEL}")
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # "Suite." or "Prefix/Suite/0.  # TypeParam = int"; cases are indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    add_test("${suite}" "${ORVIDA_SUITES_BINARY}" "--gtest_filter=${suite}.*")
    set_tests_properties("${suite}" PROPERTIES LABELS "${ORVIDA_SUITES_LABEL}")
  endif()
endforeach()
