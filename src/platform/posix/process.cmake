# SPDX-License-Identifier: Apache-2.0
# The process runner: children through posix_spawnp, never a shell.
add_library(vezorad_platform_process STATIC posix/process_runner.cpp)
target_include_directories(vezorad_platform_process PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vezorad_platform_process PUBLIC vezorad_util)

if(VEZORAD_TESTS)
  # The test binary re-runs itself in a helper mode as the child under test.
  vezorad_add_test(process_runner_test posix/process_runner_test.cpp)
  target_link_libraries(process_runner_test PRIVATE vezorad_platform_process)
endif()
