# DOS to Unix path mapping.
add_executable(paths_bench ${CMAKE_CURRENT_LIST_DIR}/paths_bench.cpp)
target_link_libraries(paths_bench PRIVATE lumatap_files lumatap_text benchmark::benchmark_main)
