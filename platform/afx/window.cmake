# The window part of the class library: CWnd, CDialog, CListCtrl, data
# exchange, message-map entries and AfxMessageBox.
target_sources(lumatap_afx PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/afx_messagebox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ddx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listctrl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wnd.cpp)
target_link_libraries(lumatap_afx PUBLIC lumatap_files lumatap_registry lumatap_resources lumatap_shell lumatap_text
  lumatap_windows)

# Message routing, dialogs and data exchange on a private X display.
lumatap_test(afx_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/window_routing_test.cpp
  LIBS lumatap_afx lumatap_testsupport
  LABELS gui)
lumatap_add_resources(afx_window_test tests/window_test.rc)
