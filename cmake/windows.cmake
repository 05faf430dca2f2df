# The Windows build (cross-built with cmake/mingw-w64-x86_64.cmake, see
# scripts/build-windows.sh). Included by the top-level CMakeLists.txt in
# place of the Linux targets: the Linux platform (libcurl, GTK, posix_spawn)
# has no place here.
#
# GoogleTest is built from Debian's sources (package googletest) with the
# same compiler. Test programs run under wine (scripts/test-windows.sh), not
# through CTest's discovery, which would start them at build time.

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

# Unit-test binaries of the shared code, built on request (not by default)
# and run under wine.
function(vezorad_add_test name)
  add_executable(${name} EXCLUDE_FROM_ALL ${ARGN})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
endfunction()

add_subdirectory(src/util)
add_library(vezorad_fake_platform STATIC EXCLUDE_FROM_ALL src/platform/fake/fake_platform.cpp)
target_include_directories(vezorad_fake_platform PUBLIC ${PROJECT_SOURCE_DIR}/src)

include(src/platform/win32/win32.cmake)
