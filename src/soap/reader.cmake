# SPDX-License-Identifier: Apache-2.0
# The XML reader, the answer digest, the completeness check of an answer and
# the service-error detection.
target_sources(vezorad_soap PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/xml_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/digest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/envelope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/service_errors.cpp)

if(VEZORAD_TESTS)
  vezorad_add_test(soap_reader_test
    ${CMAKE_CURRENT_LIST_DIR}/xml_reader_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/digest_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/envelope_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/service_errors_test.cpp)
  target_link_libraries(soap_reader_test PRIVATE vezorad_soap vezorad_util vezorad_fake_platform)
  target_compile_definitions(soap_reader_test PRIVATE
    VEZORAD_SAMPLES_DIR="${PROJECT_SOURCE_DIR}/tests/data/afip-samples")
endif()
