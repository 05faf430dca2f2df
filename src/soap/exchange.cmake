# SPDX-License-Identifier: Apache-2.0
# The two SOAP exchanges (WSAA loginCms and WSFECRED).
target_sources(vezorad_soap PRIVATE ${CMAKE_CURRENT_LIST_DIR}/exchange.cpp)

if(VEZORAD_TESTS)
  vezorad_add_test(soap_exchange_test ${CMAKE_CURRENT_LIST_DIR}/exchange_test.cpp)
  target_link_libraries(soap_exchange_test PRIVATE vezorad_soap vezorad_fake_platform)
  target_compile_definitions(soap_exchange_test PRIVATE
    VEZORAD_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/tests/data/afip-samples")
endif()
