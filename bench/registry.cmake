# Registry reads: a value of an unchanged large hive, and the first read after a change.
add_executable(registry_bench ${CMAKE_CURRENT_LIST_DIR}/registry_bench.cpp)
target_link_libraries(registry_bench PRIVATE lumatap_registry benchmark::benchmark_main)
