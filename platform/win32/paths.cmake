# Drives and paths, files, special folders; the installation's setup script.
target_sources(lumatap_win32 PRIVATE paths.cpp files.cpp shell_folders.cpp bounded_file.cpp)

lumatap_test(lumatap_paths_test SOURCES tests/paths_test.cpp LIBS lumatap_win32 LABELS unit)
lumatap_test(lumatap_shell_folders_test SOURCES tests/shell_folders_test.cpp LIBS lumatap_win32 LABELS unit)
lumatap_test(lumatap_setup_prefix_test SOURCES tests/setup_prefix_test.cpp LIBS lumatap_win32 lumatap_testsupport LABELS unit)
target_compile_definitions(lumatap_setup_prefix_test PRIVATE LUMATAP_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                                             LUMATAP_TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")

# The setup test runs the registry tool; the full-disk case installs the real
# components too.
add_dependencies(lumatap_setup_prefix_test
  reg vantrel buttons lumatap-keyd lumatap-notice press lumatap_recommendations lumatap_shelltree)

lumatap_fuzzer(lumatap_paths_fuzz SOURCES paths_fuzz.cpp LIBS lumatap_win32 CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/paths)
