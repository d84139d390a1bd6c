# LoadStringA from the running program's 14-language string table.
add_executable(resources_bench ${CMAKE_CURRENT_LIST_DIR}/resources_bench.cpp)
target_link_libraries(resources_bench PRIVATE lumatap_resources lumatap_text benchmark::benchmark)
set(res_testdata ${PROJECT_SOURCE_DIR}/platform/resources/testdata)
get_property(test_icon_dir GLOBAL PROPERTY LUMATAP_TEST_ICON_DIR)
lumatap_add_resources(resources_bench ${res_testdata}/lumatest.rc
  INCLUDE_DIRS ${test_icon_dir}
  DEPENDS
    ${test_icon_dir}/lumatest.ico ${res_testdata}/default.htm ${res_testdata}/selection_en.htm
    ${res_testdata}/selection_de.htm ${res_testdata}/selection_ja.htm)
add_dependencies(resources_bench lumatap_test_icon)
