# Registry: hive files in the .reg text form, and the Reg* functions over them.
target_sources(lumatap_win32 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/hive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hive_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/registry.cpp)

lumatap_test(registry_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/registry_test.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/hive_test.cpp
  LIBS lumatap_win32
  LABELS unit)

lumatap_fuzzer(hive_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hive_fuzz.cpp
  LIBS lumatap_win32
  CORPUS ${CMAKE_CURRENT_LIST_DIR}/corpus/hive
  MAX_LEN 65536)
