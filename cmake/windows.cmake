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
