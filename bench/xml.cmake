# SPDX-License-Identifier: Apache-2.0
# The XML reader benchmark; pugixml and libxml2 are yardsticks only.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VEZORAD_PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(VEZORAD_LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)

add_executable(xml_bench ${CMAKE_CURRENT_LIST_DIR}/xml_bench.cpp)
target_link_libraries(xml_bench PRIVATE vezorad_soap vezorad_util vezorad_fake_platform
  benchmark::benchmark PkgConfig::VEZORAD_PUGIXML PkgConfig::VEZORAD_LIBXML2)
