# Local servers: running class registration and activation across processes.
pkg_check_modules(LUMATAP_LS_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
add_library(lumatap_localserver STATIC
  ${CMAKE_CURRENT_LIST_DIR}/local_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_server_activate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/local_server_parse.cpp)
target_link_libraries(lumatap_localserver PUBLIC lumatap_com lumatap_remoting PRIVATE PkgConfig::LUMATAP_LS_GLIB)
# Linking the library is what plugs activation into CoCreateInstance.
target_link_options(lumatap_localserver INTERFACE "LINKER:--undefined=lumatap_local_server_anchor")

# A server program for the tests: one class, served from a GLib main loop.
add_executable(lumatap_localserver_testserver ${CMAKE_CURRENT_LIST_DIR}/tests/local_server_testserver.cpp)
target_link_libraries(lumatap_localserver_testserver PRIVATE lumatap_afx lumatap_localserver
  PkgConfig::LUMATAP_LS_GLIB)

lumatap_test(com_local_server_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/local_server_test.cpp
  LIBS lumatap_localserver lumatap_afx lumatap_testsupport)
add_dependencies(com_local_server_test lumatap_localserver_testserver automate)

lumatap_fuzzer(com_local_server_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/local_server_fuzz.cpp
  LIBS lumatap_localserver
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/local_server)
