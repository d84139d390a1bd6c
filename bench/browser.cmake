# window.external round trip from page script through the page bridge.
pkg_check_modules(BENCH_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
add_executable(browser_bench ${CMAKE_CURRENT_LIST_DIR}/browser_bench.cpp
               ${PROJECT_SOURCE_DIR}/platform/browser/tests/test_objects.cpp)
target_include_directories(browser_bench PRIVATE ${PROJECT_SOURCE_DIR}/platform/browser/tests)
target_link_libraries(browser_bench PRIVATE lumatap_browser lumatap_testsupport PkgConfig::BENCH_WEBKIT
                      benchmark::benchmark)
set_target_properties(browser_bench PROPERTIES OUTPUT_NAME browser_bench.exe)
lumatap_add_resources(browser_bench ../platform/browser/tests/pages/browsertest.rc
  DEPENDS ../platform/browser/tests/pages/layout.htm)
