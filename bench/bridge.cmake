# The scripting object's costs: getMachineType through Invoke on an unchanged
# hive, and isExecutable of a candidate found only after three cuts.
add_executable(bridge_bench ${CMAKE_CURRENT_LIST_DIR}/bridge_bench.cpp)
target_link_libraries(bridge_bench PRIVATE lumatap_bridge benchmark::benchmark_main)
