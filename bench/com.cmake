# Name lookup and a call through a dispatch map, as page script makes them.
add_executable(dispatch_bench ${CMAKE_CURRENT_LIST_DIR}/dispatch_bench.cpp)
target_link_libraries(dispatch_bench PRIVATE lumatap_afx benchmark::benchmark benchmark::benchmark_main)
