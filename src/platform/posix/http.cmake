# SPDX-License-Identifier: Apache-2.0
# The HTTP client object on libcurl (OpenSSL flavour).
find_package(CURL REQUIRED)
add_library(vezorad_platform_http STATIC posix/curl_http_client.cpp)
target_include_directories(vezorad_platform_http PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vezorad_platform_http PUBLIC vezorad_util vezorad_platform_interrupts PRIVATE CURL::libcurl)

if(VEZORAD_TESTS)
  # Real exchanges with servers started inside the test on the loopback
  # address: cpp-httplib for HTTPS, plain sockets for the raw wire checks.
  find_package(OpenSSL REQUIRED)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  find_package(Threads REQUIRED)
  vezorad_add_test(http_client_test posix/curl_http_client_test.cpp)
  target_link_libraries(http_client_test PRIVATE vezorad_platform_http
    PkgConfig::CPP_HTTPLIB OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
endif()
