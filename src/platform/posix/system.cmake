# SPDX-License-Identifier: Apache-2.0
# The Linux system services: program path, instance lock, version, clock,
# environment, console, and the file system with its error-number mapping.
# The signals that ask a run to stop, looked at by the system and the HTTP
# client alike.
add_library(vezorad_platform_interrupts STATIC posix/interrupts.cpp)
target_include_directories(vezorad_platform_interrupts PUBLIC ${PROJECT_SOURCE_DIR}/src)

add_library(vezorad_platform_posix STATIC
  posix/error_numbers.cpp
  posix/posix_file_system.cpp
  posix/posix_system.cpp
)
target_include_directories(vezorad_platform_posix PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vezorad_platform_posix PUBLIC
  vezorad_platform_http vezorad_platform_process vezorad_platform_interrupts vezorad_util)

if(VEZORAD_TESTS)
  # Real temporary folders, real locks held by a second process.
  vezorad_add_test(platform_test
    posix/error_numbers_test.cpp
    posix/interrupts_test.cpp
    posix/posix_file_system_test.cpp
    posix/posix_system_test.cpp
  )
  target_link_libraries(platform_test PRIVATE vezorad_platform_posix)
endif()
