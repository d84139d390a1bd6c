# Shell link files: the binary format's reader and writer, bounded, with a
# fuzz target over the reader.
target_sources(lumatap_win32 PRIVATE ${CMAKE_CURRENT_LIST_DIR}/shelllink_format.cpp)

lumatap_test(lumatap_shelllink_format_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/shelllink_format_test.cpp
  LIBS lumatap_win32
  LABELS unit)
target_compile_definitions(lumatap_shelllink_format_test PRIVATE
  LUMATAP_LNK_CORPUS="${CMAKE_CURRENT_LIST_DIR}/corpus/lnk")

lumatap_fuzzer(lumatap_shelllink_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shelllink_fuzz.cpp
  LIBS lumatap_win32
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/lnk
  MAX_LEN 65536)
