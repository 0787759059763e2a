# Project-wide helpers for libraries and their test binaries.

# orvida_test(<module> SOURCES <files...> LIBS <targets...>)
# One GoogleTest binary per module, named <module>_tests, its tests labelled
# <module> so that `ctest -L <module>` runs that module alone.
function(orvida_test module)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ORVIDA_TESTS)
    return()
  endif()
  set(target ${module}_tests)
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${target} PRIVATE
    ORVIDA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
    ORVIDA_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${module}
    DISCOVERY_TIMEOUT 60)
endfunction()

# orvida_test_sees_layer_sources(<module>): a platform layer's tests reach its
# internal headers (src/) and their own support headers (tests/).
function(orvida_test_sees_layer_sources module)
  if(TARGET ${module}_tests)
    target_include_directories(${module}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
endfunction()
