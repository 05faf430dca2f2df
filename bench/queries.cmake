# SPDX-License-Identifier: Apache-2.0
# The transactions' walks over long answers, in memory. The end-to-end
# comparison with curl against the simulator is bench/queries_bench.sh.
add_executable(queries_bench ${CMAKE_CURRENT_LIST_DIR}/queries_bench.cpp)
target_link_libraries(queries_bench PRIVATE vezorad_queries vezorad_fake_platform benchmark::benchmark)
