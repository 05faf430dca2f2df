# The Windows build (cross-built with cmake/mingw-w64-x86_64.cmake, see
# scripts/build-windows.sh): the same libraries and program as on Linux, on
# the Windows platform (src/platform/win32), with the unit tests of every
# library. The Linux simulator, end-to-end tests, benchmarks and fuzzing have
# no place here.
#
# GoogleTest is built from Debian's sources (package googletest) with the
# same compiler. Test programs run under wine (scripts/test-windows.sh), not
# through CTest's discovery, which would start them at build time.

# Every program in the build folder's root: the platform test starts its
# child echo_args.exe from its own folder, and scripts find them there.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# The program's manifest and version resource (src/platform/win32/program).
enable_language(RC)

if(VEZORAD_TESTS)
  set(VEZORAD_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
      "GoogleTest sources to build for Windows")
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VEZORAD_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()

# Unit-test binaries of the shared code. Their names are listed in
# unit-tests.txt in the build folder, which scripts/test-windows.sh runs.
file(WRITE ${PROJECT_BINARY_DIR}/unit-tests.txt "")
function(vezorad_add_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  file(APPEND ${PROJECT_BINARY_DIR}/unit-tests.txt "${name}\n")
endfunction()

# The JSON library of the status file: Debian's nlohmann-json3-dev is
# header-only and the same for every target, but the host's include folder
# cannot be put on the cross-compiler's path (its C library headers would
# shadow mingw's). Only the library's own folder is linked into the build
# tree and offered as the target the Linux build gets from find_package.
find_path(VEZORAD_NLOHMANN_JSON_INCLUDE nlohmann/json.hpp
  PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT VEZORAD_NLOHMANN_JSON_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev (scripts/install-deps.sh)")
endif()
set(VEZORAD_JSON_INCLUDE_DIR ${PROJECT_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${VEZORAD_JSON_INCLUDE_DIR})
if(NOT EXISTS ${VEZORAD_JSON_INCLUDE_DIR}/nlohmann)
  file(CREATE_LINK ${VEZORAD_NLOHMANN_JSON_INCLUDE}/nlohmann ${VEZORAD_JSON_INCLUDE_DIR}/nlohmann SYMBOLIC)
endif()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${VEZORAD_JSON_INCLUDE_DIR})
