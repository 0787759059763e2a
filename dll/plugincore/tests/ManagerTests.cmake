# The plug-in manager's tests: two counting plug-ins and the default image
# plug-in, copied by the tests into plug-in folders of their own.
foreach(counting VXPICOUNTA VXPICOUNTB)
  string(TOLOWER ${counting} lower)
  orvida_plugin(${lower}5E SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/countingplugin/CountingPlugIn.cpp
    OUTPUT_DIRECTORY ${VXPICORE_TEST_PLUGINS})
  target_compile_definitions(${lower}5E PRIVATE VXPI_COUNTING_NAME=u"${counting}")
  add_dependencies(plugincore_tests ${lower}5E)
endforeach()
add_dependencies(plugincore_tests vxpiimgdef5E vxpipip5E)
target_link_libraries(plugincore_tests PRIVATE vxpif5E platform_gdi ${CMAKE_DL_LIBS})
