# SPDX-License-Identifier: Apache-2.0
# The Windows system services: files, program path, instance lock, version,
# clock, environment, console, child processes, and the code page 1252 <->
# UTF-16 conversion every "W" call goes through.
set(VEZORAD_WIN32_DIR ${CMAKE_CURRENT_LIST_DIR})

add_library(vezorad_platform_win32 STATIC
  ${VEZORAD_WIN32_DIR}/error_numbers.cpp
  ${VEZORAD_WIN32_DIR}/interrupts.cpp
  ${VEZORAD_WIN32_DIR}/process_runner.cpp
  ${VEZORAD_WIN32_DIR}/wide_text.cpp
  ${VEZORAD_WIN32_DIR}/win32_dialogs.cpp
  ${VEZORAD_WIN32_DIR}/win32_file_system.cpp
  ${VEZORAD_WIN32_DIR}/win32_system.cpp
)
target_include_directories(vezorad_platform_win32 PUBLIC ${PROJECT_SOURCE_DIR}/src)
# Windows 7 is the oldest system whose calls are used; UNICODE makes every
# undecorated name the "W" form; no min/max macros from windows.h.
target_compile_definitions(vezorad_platform_win32 PUBLIC
  _WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
target_link_libraries(vezorad_platform_win32 PUBLIC vezorad_util advapi32)
# Message boxes and the MG form (date picker of the common controls).
target_link_libraries(vezorad_platform_win32 PUBLIC user32 comctl32 gdi32)

if(VEZORAD_TESTS)
  # The child the process runner is tested with: echoes its arguments,
  # environment and input on standard error and ends with the code asked.
  add_executable(win32_echo_args ${PROJECT_SOURCE_DIR}/tests/win32/echo_args.cpp)
  set_target_properties(win32_echo_args PROPERTIES OUTPUT_NAME echo_args)
  target_compile_definitions(win32_echo_args PRIVATE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  target_link_options(win32_echo_args PRIVATE -municode)

  # Real folders, real mutexes held by a second process, real children; its
  # own main() also runs it as a helper child (win32_system_test.cpp).
  add_executable(win32_platform_test
    ${VEZORAD_WIN32_DIR}/error_numbers_test.cpp
    ${VEZORAD_WIN32_DIR}/process_runner_test.cpp
    ${VEZORAD_WIN32_DIR}/wide_text_test.cpp
    ${VEZORAD_WIN32_DIR}/win32_dialogs_test.cpp
    ${VEZORAD_WIN32_DIR}/win32_file_system_test.cpp
    ${VEZORAD_WIN32_DIR}/win32_system_test.cpp
  )
  target_link_libraries(win32_platform_test PRIVATE
    vezorad_platform_win32 GTest::gtest shell32)
  add_dependencies(win32_platform_test win32_echo_args)

  # Shows one box or the MG form and prints the answer; driven under a
  # virtual display by scripts/test-windows-dialogs.sh.
  add_executable(win32_dialogs_probe ${PROJECT_SOURCE_DIR}/tests/win32/dialogs_probe.cpp)
  set_target_properties(win32_dialogs_probe PROPERTIES OUTPUT_NAME dialogs_probe)
  target_link_libraries(win32_dialogs_probe PRIVATE vezorad_platform_win32)
  target_link_options(win32_dialogs_probe PRIVATE -municode)
endif()

# The WinHTTP client and its test against the simulator.
include(${CMAKE_CURRENT_LIST_DIR}/winhttp.cmake)

# What the program file needs on Windows: the Windows subsystem (no console
# window for each run; see win32_host.cpp), its manifest and its version.
function(vezorad_platform_program target)
  set(version_parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
  foreach(part PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      list(APPEND version_parts 0)
    else()
      list(APPEND version_parts ${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  list(JOIN version_parts "." VEZORAD_VERSION_QUAD)
  list(JOIN version_parts "," VEZORAD_VERSION_COMMAS)
  set(VEZORAD_MANIFEST_PATH ${PROJECT_BINARY_DIR}/vezorad.exe.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/src/platform/win32/program/vezorad.exe.manifest
                 ${VEZORAD_MANIFEST_PATH} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/src/platform/win32/program/vezorad.rc.in
                 ${PROJECT_BINARY_DIR}/vezorad.rc @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/vezorad.rc)
  set_property(SOURCE ${PROJECT_BINARY_DIR}/vezorad.rc APPEND PROPERTY
               OBJECT_DEPENDS ${VEZORAD_MANIFEST_PATH})
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  # A Windows-subsystem program still starts at main().
  target_link_options(${target} PRIVATE -mwindows)
endfunction()
