# Project-wide helpers for tests and fuzz targets.

# lumatap_test(NAME SOURCES a.cpp b.cpp LIBS x y [LABELS gui])
# One GoogleTest executable; each test case becomes a CTest test.
function(lumatap_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # An empty value would swallow the next property name, so labels are optional.
  set(props ENVIRONMENT "LUMATAP_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
            ENVIRONMENT_MODIFICATION "LUMATAP_BINARY_DIR=set:${PROJECT_BINARY_DIR}")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()

# lumatap_fuzzer(NAME SOURCES a.cpp LIBS x CORPUS dir [MAX_LEN bytes])
# MAX_LEN: the longest input tools/fuzz/run-all lets libFuzzer make, for
# file formats whose real inputs outgrow libFuzzer's default of 4 KB.
# With LUMATAP_FUZZ (clang): a libFuzzer binary with ASan/UBSan.
# Otherwise: the same entry point behind a small driver that replays the seed
# corpus, run as a CTest test so every seed stays crash-free in every build.
function(lumatap_fuzzer name)
  cmake_parse_arguments(F "" "CORPUS;MAX_LEN" "SOURCES;LIBS" ${ARGN})
  # tools/fuzz/run-all reads this list: one "target<TAB>corpus<TAB>max_len" line each.
  file(APPEND ${PROJECT_BINARY_DIR}/fuzz-targets.txt "${name}\t${F_CORPUS}\t${F_MAX_LEN}\n")
  if(LUMATAP_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
  else()
    add_executable(${name} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/tools/fuzz/replay_main.cpp)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    if(F_CORPUS)
      add_test(NAME ${name}.replay COMMAND ${name} ${F_CORPUS})
    endif()
  endif()
endfunction()
