# The machine information viewer's refresh, through the shared library.
add_executable(smbq32_bench ${CMAKE_CURRENT_LIST_DIR}/smbq32_bench.cpp)
target_link_libraries(smbq32_bench PRIVATE smbq32 benchmark::benchmark)
target_compile_definitions(smbq32_bench PRIVATE
  SMBQ32_BENCH_DUMP="${PROJECT_SOURCE_DIR}/components/smbq32/testdata/v2-ketrel.bin")
