# Project-wide helpers for libraries and their test binaries.

# orvida_test(<module> SOURCES <files...> LIBS <targets...> [SHARDS <n>] [CONCURRENCY <gtest filter>] [LABEL <labels...>])
# One GoogleTest binary per module, named <module>_tests, its tests labelled
# <module> (or LABEL, for a second binary of a module; a room of a module
# adds its own label after the module's) so that `ctest -L <module>` runs
# that module alone; CTest runs it
# in ORVIDA_TEST_SHARDS gtest shards (SHARDS times as many for a binary whose
# tests run long, so that no shard nears the time-out), or one entry per case. The tests the
# CONCURRENCY filter names also form one entry labelled concurrency, which
# the ThreadSanitizer configuration runs (the other configurations leave it
# out, since the shards run those tests already).
#
# In the ThreadSanitizer configuration a binary holds only what that entry
# runs: the sources that declare a test of a suite the filter names, and the
# sources that declare no test at all (support units); it joins the target
# concurrency_tests, which is all that configuration builds. A binary without
# CONCURRENCY is left out of its build.
function(orvida_test module)
  cmake_parse_arguments(T "" "CONCURRENCY;SHARDS" "SOURCES;LIBS;LABEL" ${ARGN})
  if(NOT ORVIDA_TESTS)
    return()
  endif()
  set(target ${module}_tests)
  set(label ${module})
  if(T_LABEL)
    set(label ${T_LABEL})
  endif()
  if(ORVIDA_TSAN)
    # A binary without concurrency tests is defined all the same (so that the
    # module's own lines about it hold) but never built.
    if(T_CONCURRENCY)
      orvida_concurrency_sources(T_SOURCES "${T_CONCURRENCY}" ${T_SOURCES})
    endif()
    add_executable(${target} EXCLUDE_FROM_ALL ${T_SOURCES})
    if(T_CONCURRENCY)
      add_dependencies(concurrency_tests ${target})
    endif()
  else()
    add_executable(${target} ${T_SOURCES})
  endif()
  # Test code has its own optimisation level (ORVIDA_TEST_CODE_OPTIONS).
  target_compile_options(${target} PRIVATE ${ORVIDA_TEST_CODE_OPTIONS})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest orvida_test_main GTest::gmock)
  # No absolute paths in the compile commands: tests find what they need at
  # run time (their own program's folder), so clones share cached objects.
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  if(ORVIDA_TSAN)
    # Only the concurrency entry below.
  elseif(ORVIDA_TEST_ENTRIES STREQUAL "case")
    orvida_test_launcher_as_emulator(${target})
    # The discovered entries' properties pass through as one flat list, which
    # cuts a list of labels apart: the labels are set on the discovered
    # entries by a file of their own, read after the discovery's.
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      TEST_LIST ${target}_ENTRIES
      DISCOVERY_TIMEOUT 60)
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    file(WRITE ${labels_file} "if(${target}_ENTRIES)\n  set_tests_properties(\${${target}_ENTRIES} PROPERTIES LABELS \"${label}\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  else()
    set(shards ${ORVIDA_TEST_SHARDS})
    if(T_SHARDS)
      math(EXPR shards "${ORVIDA_TEST_SHARDS} * ${T_SHARDS}")
    endif()
    foreach(shard RANGE 1 ${shards})
      math(EXPR index "${shard} - 1")
      orvida_add_test(${target}/${shard} ${target})
      set_tests_properties(${target}/${shard} PROPERTIES LABELS "${label}"
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}")
    endforeach()
  endif()
  if(T_CONCURRENCY)
    orvida_add_test(${target}/concurrency ${target} --gtest_filter=${T_CONCURRENCY})
    set_tests_properties(${target}/concurrency PROPERTIES LABELS concurrency)
  endif()
endfunction()

# orvida_add_test(<name> <command> [<argument>...]): add_test(NAME <name>
# COMMAND <command> ...). In a measuring configuration (ORVIDA_TEST_RUSAGE_DIR)
# the command runs under the test launcher (testsupport/launcher), which
# notes the entry's processor time; a target's emulator, which CMake puts
# only before a target that opens the command, follows the launcher then.
function(orvida_add_test name command)
  if(NOT ORVIDA_TEST_RUSAGE_DIR)
    add_test(NAME ${name} COMMAND ${command} ${ARGN})
    return()
  endif()
  set(emulator "")
  if(TARGET ${command})
    get_target_property(emulator ${command} CROSSCOMPILING_EMULATOR)
    if(NOT emulator)
      set(emulator "")
    endif()
    set(command $<TARGET_FILE:${command}>)
  endif()
  add_test(NAME ${name} COMMAND orvida_test_rusage ${ORVIDA_TEST_RUSAGE_DIR} ${name} ${emulator} ${command} ${ARGN})
endfunction()

# orvida_release_warnings_check(<name> SOURCES <files...> LIBS <targets...> [INCLUDES <folders...>])
# The release build's optimiser (-O3) warns where the test build's -Og does
# not (-Wrestrict), and a fresh clone's release build must print no warning:
# the test build compiles the sources as the release build does, against
# the libraries' usage requirements, every warning an error, so that such a
# warning fails the build that runs the tests. A build step, not a test
# entry: a test that ran the build tool would race the build tree's own.
function(orvida_release_warnings_check name)
  cmake_parse_arguments(W "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(NOT ORVIDA_TESTS)
    return()
  endif()
  add_library(${name} OBJECT ${W_SOURCES})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_include_directories(${name} PRIVATE ${W_INCLUDES})
  target_link_libraries(${name} PRIVATE ${W_LIBS})
  # Options follow the configuration's flags, so these take their place.
  target_compile_options(${name} PRIVATE -O3 -DNDEBUG -U_GLIBCXX_ASSERTIONS -fno-sanitize=all -Werror)
endfunction()

# orvida_test_launcher_as_emulator(<target>): in a measuring configuration,
# the test launcher before the target's own emulator, for the entries
# gtest_discover_tests makes (it knows no launcher, but puts the emulator
# before each entry's command); the launcher names each by its test filter.
function(orvida_test_launcher_as_emulator target)
  if(NOT ORVIDA_TEST_RUSAGE_DIR)
    return()
  endif()
  get_target_property(emulator ${target} CROSSCOMPILING_EMULATOR)
  if(NOT emulator)
    set(emulator "")
  endif()
  set(launcher $<TARGET_FILE:orvida_test_rusage> ${ORVIDA_TEST_RUSAGE_DIR} - ${emulator})
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
endfunction()

# orvida_concurrency_sources(<out> <gtest filter> <files...>): the files that
# declare a test (or instantiate a parameterised suite) whose suite the
# filter's positive patterns name, and the files that declare none.
function(orvida_concurrency_sources out filter)
  string(REGEX REPLACE "-.*" "" positive "${filter}")
  string(REPLACE ":" ";" patterns "${positive}")
  set(suites "")
  foreach(pattern IN LISTS patterns)
    string(REGEX REPLACE "\\..*" "" suite "${pattern}")
    string(REGEX REPLACE ".*/" "" suite "${suite}")
    if(NOT suite MATCHES "^[A-Za-z0-9_*?]+$")
      message(FATAL_ERROR "the concurrency filter ${filter}: ${pattern} is not a pattern over suite names")
    endif()
    # A glob over names: * and ? stand for name characters only.
    string(REPLACE "*" "[A-Za-z0-9_]*" suite "${suite}")
    string(REPLACE "?" "[A-Za-z0-9_]" suite "${suite}")
    list(APPEND suites "${suite}")
  endforeach()
  list(JOIN suites "|" suites)
  set(declaration "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t]*([A-Za-z0-9_]+)")
  set(instantiation "^[ \t]*INSTANTIATE_(TYPED_)?TEST_SUITE_P\\([ \t]*[A-Za-z0-9_]*[ \t]*,[ \t]*([A-Za-z0-9_]+)")
  set(kept "")
  set(found FALSE)
  foreach(file IN LISTS ARGN)
    file(STRINGS "${file}" lines REGEX "(${declaration})|(${instantiation})")
    if(NOT lines)
      list(APPEND kept "${file}")
      continue()
    endif()
    foreach(line IN LISTS lines)
      if(line MATCHES "${declaration}")
        set(name "${CMAKE_MATCH_2}")
      elseif(line MATCHES "${instantiation}")
        set(name "${CMAKE_MATCH_2}")
      else()
        continue()
      endif()
      if(name MATCHES "^(${suites})$")
        list(APPEND kept "${file}")
        set(found TRUE)
        break()
      endif()
    endforeach()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "the concurrency filter ${filter} names no suite of these sources")
  endif()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# orvida_test_sees_layer_sources(<module>): a layer's tests (platform/, dll/sq, ...) reach its
# internal headers (src/) and their own support headers (tests/).
function(orvida_test_sees_layer_sources module)
  if(TARGET ${module}_tests)
    target_include_directories(${module}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
endfunction()

# orvida_plugin(<target> SOURCES <files...> [LIBS <targets...>] [OUTPUT_DIRECTORY <dir>])
# A file-format plug-in: the library <target>.rkpi (so the target vxpimm5E is
# the plug-in named VXPIMM), linked against vxpicore5E and found by it through
# a run path relative to the plug-in's own folder. It exports only
# VXPI_CreatePlugIn. It lands in OUTPUT_DIRECTORY, by default the plug-in
# folder bin/plugins beside the programs.
function(orvida_plugin target)
  cmake_parse_arguments(P "" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT P_OUTPUT_DIRECTORY)
    set(P_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/plugins)
  endif()
  add_library(${target} MODULE ${P_SOURCES})
  target_link_libraries(${target} PRIVATE vxpicore5E ${P_LIBS})
  file(RELATIVE_PATH core_folder ${P_OUTPUT_DIRECTORY} ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  if(core_folder STREQUAL "")
    set(run_path "$ORIGIN")
  else()
    set(run_path "$ORIGIN/${core_folder}")
  endif()
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".rkpi"
    LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIRECTORY}
    BUILD_RPATH "${run_path}"
    INSTALL_RPATH "${run_path}"
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/plugin-exports.map)
  target_link_options(${target} PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/plugin-exports.map)
endfunction()

# ---- dialog resources
# orvida_dialog_resources(<target> <resource file>): compiles the module's
# dialog resource file (platform/ui/tools/dialogs/DialogResources.md) into
# a source of the target that registers each dialog as an RT_DIALOG resource
# of the module as it loads (a library's own, a program's the main module's).
# A wrong entry fails the build with the file and line of each error.
function(orvida_dialog_resources target source)
  get_filename_component(input ${source} ABSOLUTE)
  get_filename_component(stem ${source} NAME_WE)
  string(MAKE_C_IDENTIFIER "${target}_${stem}" name)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}_dialogs.cpp)
  get_target_property(type ${target} TYPE)
  set(kind library)
  # PROGRAM: an object library whose objects go into programs only, so the
  # resource is the program's own.
  if(type STREQUAL "EXECUTABLE" OR "${ARGN}" STREQUAL "PROGRAM")
    set(kind program)
  endif()
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
      $<TARGET_FILE:orvida_dialog_compiler> ${input} ${output} ${name} ${kind} ${output}.d
    DEPENDS orvida_dialog_compiler ${input}
    DEPFILE ${output}.d
    COMMENT "Compiling the dialogs of ${source}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
# ----

# ---- type libraries
# orvida_type_library(<target> <description>): compiles the library's text
# description (platform/com/tools/typelib/TypeLibraries.md) into the header
# named as the description (TestLibrary.tld: TestLibrary.h), beside the target's generated sources (its interfaces,
# enums and ids; the target's sources include it by that name) and a source
# of the target that registers the binary library as its resource
# "TYPELIB" 1 and holds the dual interfaces' dispatch tables.
function(orvida_type_library target source)
  get_filename_component(input ${source} ABSOLUTE)
  get_filename_component(stem ${source} NAME_WE)
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/typelib_${target})
  set(header ${folder}/${stem}.h)
  set(output ${folder}/${stem}_typelib.cpp)
  get_target_property(type ${target} TYPE)
  set(kind library)
  # PROGRAM: an object library whose objects go into programs only, so the
  # resource is the program's own.
  if(type STREQUAL "EXECUTABLE" OR "${ARGN}" STREQUAL "PROGRAM")
    set(kind program)
  endif()
  file(MAKE_DIRECTORY ${folder})
  add_custom_command(OUTPUT ${header} ${output}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
      $<TARGET_FILE:orvida_typelib_compiler> ${input} ${header} ${output} ${kind}
    DEPENDS orvida_typelib_compiler ${input}
    COMMENT "Compiling the type library ${source}"
    VERBATIM)
  target_sources(${target} PRIVATE ${header} ${output})
  target_include_directories(${target} PRIVATE ${folder})
endfunction()
# ----

# orvida_registry_script(<target> <id> <script>): registers the registration
# script (the registrar's form, com/ClassRegistry.h) as the program's
# resource "REGISTRY" <id> as it loads, for UpdateRegistryFromResource.
function(orvida_registry_script target id source)
  get_filename_component(input ${source} ABSOLUTE)
  string(MAKE_C_IDENTIFIER "${target}_registry_${id}" name)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAME=${name} -DID=${id} -DTYPE=REGISTRY
      -P ${PROJECT_SOURCE_DIR}/cmake/IconResource.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/IconResource.cmake
    COMMENT "Registering the registration script ${source}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
# ----

# ---- icon resources
# orvida_icon_resource(<target> <id> <icon file>): registers the icon file
# (all its sizes) as the RT_GROUP_ICON resource <id> of the program's main
# module as it loads, for LoadIconW (ui/MessageBox.h).
function(orvida_icon_resource target id source)
  get_filename_component(input ${source} ABSOLUTE)
  string(MAKE_C_IDENTIFIER "${target}_icon_${id}" name)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAME=${name} -DID=${id}
      -P ${PROJECT_SOURCE_DIR}/cmake/IconResource.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/IconResource.cmake
    COMMENT "Registering the icon ${source}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
# ----
