# In-process servers: class objects of CCmdTarget classes and the library's exports.
target_sources(lumatap_afx PRIVATE ${CMAKE_CURRENT_LIST_DIR}/inproc_server.cpp)

lumatap_test(afx_inproc_server_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/inproc_server_test.cpp
  LIBS lumatap_afx)
