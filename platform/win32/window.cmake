# Windows, dialogs from templates, controls, menus, icons, painting, message
# boxes and the message loop, on GTK 3.
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
target_sources(lumatap_win32 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_resource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog_template.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fd_watch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/gdi.cpp
  ${CMAKE_CURRENT_LIST_DIR}/icon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message_box.cpp
  ${CMAKE_CURRENT_LIST_DIR}/msgloop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_gtk_bridge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/window_theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wsprintf.cpp)
target_link_libraries(lumatap_win32 PRIVATE PkgConfig::GTK3)

lumatap_test(window_unit_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/dialog_template_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/wsprintf_test.cpp
  LIBS lumatap_win32
  LABELS unit)

lumatap_fuzzer(dialog_template_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialog_template_fuzz.cpp
  LIBS lumatap_win32
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/dialog)

# Dialogs, controls, menus and message boxes on a private X display.
pkg_check_modules(WINDOW_TEST_X11 REQUIRED IMPORTED_TARGET x11)
lumatap_test(window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/window_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/window_test_display.cpp
  LIBS lumatap_win32 lumatap_testsupport PkgConfig::GTK3 PkgConfig::WINDOW_TEST_X11
  LABELS gui)
lumatap_add_resources(window_test window_test.rc INCLUDE_DIRS ${test_icon_dir} DEPENDS ${test_icon_dir}/lumatest.ico)
add_dependencies(window_test lumatap_test_icon)
