# The main program's markup classes: the markup static control, the markup
# helper and the program's task dialog, as a static library the program and
# its tests link; src/app's list includes it. The task dialog lives with the
# dialog bases (controls/).
set(ORVIDA5_APP_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
add_library(orvida5-markup STATIC ${ORVIDA5_APP_DIR}/markup/MarkupStatic.cpp ${ORVIDA5_APP_DIR}/markup/MarkupHelper.cpp
                                  ${ORVIDA5_APP_DIR}/controls/RKTaskDialog.cpp)
target_include_directories(orvida5-markup PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(orvida5-markup PUBLIC vxresmgr5E rkgui5E rklib5E platform_ui_wnd platform_gdi platform_ui)

# Their windows on the toolkit's offscreen platform: a binary of its own
# (label app), each test in a process of its own.
if(ORVIDA_TESTS)
  orvida_test(app_markup LABEL app
    SOURCES ${ORVIDA5_APP_DIR}/tests/MarkupStaticTests.cpp ${ORVIDA5_APP_DIR}/tests/MarkupHelperTests.cpp
            ${ORVIDA5_APP_DIR}/tests/RKTaskDialogTests.cpp
    LIBS orvida5-markup platform_ui_qt)
endif()
