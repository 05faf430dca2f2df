# SPDX-License-Identifier: Apache-2.0
# Console dialogs, the unattended dialogs and system (UI=none), and the box
# log (a JSON line per box and form).
add_library(vezorad_platform_console STATIC
  console/console_dialogs.cpp
  console/box_log_dialogs.cpp
  console/unattended.cpp
)
target_include_directories(vezorad_platform_console PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vezorad_platform_console PUBLIC vezorad_util)

if(VEZORAD_TESTS)
  vezorad_add_test(console_test
    console/console_dialogs_test.cpp
    console/box_log_dialogs_test.cpp
    console/unattended_test.cpp
  )
  target_link_libraries(console_test PRIVATE vezorad_platform_console vezorad_fake_platform)
endif()
