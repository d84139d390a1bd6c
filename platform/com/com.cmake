# The component runtime: GUIDs, BSTRs, variants, class lookup and in-process servers.
add_library(lumatap_com STATIC
  ${CMAKE_CURRENT_LIST_DIR}/bstr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/guid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/variant.cpp)
target_include_directories(lumatap_com PUBLIC ${PROJECT_SOURCE_DIR}/platform)
target_link_libraries(lumatap_com PUBLIC lumatap_files lumatap_registry lumatap_shell lumatap_text ${CMAKE_DL_LIBS})

# A server library for the class-lookup tests, and one without the export.
add_library(lumatap_com_testserver MODULE ${CMAKE_CURRENT_LIST_DIR}/tests/test_server.cpp)
add_library(lumatap_com_noexport MODULE ${CMAKE_CURRENT_LIST_DIR}/tests/no_export.cpp)
# Built as the components are: on the class library's server support, with
# only its entry points exported.
target_link_libraries(lumatap_com_testserver PRIVATE lumatap_afx)
set_target_properties(lumatap_com_testserver PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_options(lumatap_com_testserver PRIVATE -Wl,--exclude-libs,ALL)

lumatap_test(com_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bstr_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/guid_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/variant_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/runtime_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/ref_counted_test.cpp
  LIBS lumatap_com lumatap_testsupport)
add_dependencies(com_test lumatap_com_testserver lumatap_com_noexport)

lumatap_fuzzer(com_guid_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/guid_fuzz.cpp LIBS lumatap_com
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/guid)
