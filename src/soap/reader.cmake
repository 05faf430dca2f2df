# The XML reader, the answer digest and the service-error detection.
target_sources(vezorad_soap PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/xml_reader.cpp)
