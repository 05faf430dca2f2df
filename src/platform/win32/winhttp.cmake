# SPDX-License-Identifier: Apache-2.0
# The HTTP client on WinHTTP, part of the Windows platform library, and its
# test program, run under wine against the Linux simulator by
# scripts/test-windows-http.sh.
target_sources(vezorad_platform_win32 PRIVATE ${VEZORAD_WIN32_DIR}/winhttp_client.cpp)
target_link_libraries(vezorad_platform_win32 PUBLIC winhttp crypt32)

if(VEZORAD_TESTS)
  add_executable(win32_http_test ${VEZORAD_WIN32_DIR}/winhttp_client_test.cpp)
  target_link_libraries(win32_http_test PRIVATE vezorad_platform_win32 GTest::gtest GTest::gtest_main)
endif()
