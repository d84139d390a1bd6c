# The application class library core: CObject, CCmdTarget with its static
# maps, automation, CWinApp and the program entry.
add_library(lumatap_afx STATIC
  ${CMAKE_CURRENT_LIST_DIR}/afx_ole.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cmdtarget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cstring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cstring_load.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/event_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/exceptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/winapp.cpp)
target_link_libraries(lumatap_afx PUBLIC lumatap_com)

# Programs link this for their main(); kept apart so tests keep GoogleTest's.
add_library(lumatap_afx_main STATIC ${CMAKE_CURRENT_LIST_DIR}/appmain.cpp)
target_link_libraries(lumatap_afx_main PUBLIC lumatap_afx)

lumatap_test(afx_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/dispatch_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/cmdtarget_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/winapp_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/cstring_test.cpp
  LIBS lumatap_afx)

# The program entry, run as a program: InitInstance's FALSE ends it with 0.
add_executable(lumatap_afx_entry_probe ${CMAKE_CURRENT_LIST_DIR}/tests/entry_probe.cpp)
target_link_libraries(lumatap_afx_entry_probe PRIVATE lumatap_afx_main)
add_test(NAME lumatap_afx_entry.init_false_exits_0 COMMAND lumatap_afx_entry_probe -Embedding file.txt)
add_test(NAME lumatap_afx_entry.ole_failure COMMAND lumatap_afx_entry_probe)
set_tests_properties(lumatap_afx_entry.ole_failure PROPERTIES ENVIRONMENT "LUMATAP_TEST_COM_INIT_FAIL=1")
