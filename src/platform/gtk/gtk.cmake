# SPDX-License-Identifier: Apache-2.0
# Desktop dialogs. The loader has no GTK link: it opens the module below with
# dlopen on the first dialog, so the program builds and runs without GTK.
add_library(vezorad_gtk_loader STATIC gtk/gtk_dialogs_loader.cpp)
target_include_directories(vezorad_gtk_loader PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vezorad_gtk_loader PUBLIC vezorad_util ${CMAKE_DL_LIBS})

function(vezorad_gtk_module_follows_program)
  if(TARGET vezorad)
    add_dependencies(vezorad vezorad-dialogs-gtk)
  endif()
endfunction()

# The module itself, built only where GTK 3 is found. It lands beside the
# `vezorad` executable, where the loader looks for it.
if(VEZORAD_GTK)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(VEZORAD_GTK3 QUIET IMPORTED_TARGET gtk+-3.0)
  endif()
  if(VEZORAD_GTK3_FOUND)
    add_library(vezorad-dialogs-gtk SHARED gtk/gtk_dialogs_module.cpp)
    target_include_directories(vezorad-dialogs-gtk PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vezorad-dialogs-gtk PRIVATE PkgConfig::VEZORAD_GTK3)
    set_target_properties(vezorad-dialogs-gtk PROPERTIES
      PREFIX ""
      OUTPUT_NAME vezorad-dialogs-gtk
      LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON)
    # Installed beside the program file, where the loader looks for it.
    include(GNUInstallDirs)
    install(TARGETS vezorad-dialogs-gtk LIBRARY DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Building the program builds its module too; the program's target is made
    # later in the configuration, hence the deferred call.
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL vezorad_gtk_module_follows_program)
  else()
    message(STATUS "GTK 3 not found: building without desktop dialogs")
  endif()
endif()

# Test driver of the dialogs (not installed): shows one box or the form through
# the loader and prints the answer. Beside the module, like the program.
add_executable(gtk_dialogs_probe gtk/gtk_dialogs_probe.cpp)
target_link_libraries(gtk_dialogs_probe PRIVATE vezorad_gtk_loader)
set_target_properties(gtk_dialogs_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
if(TARGET vezorad-dialogs-gtk)
  add_dependencies(gtk_dialogs_probe vezorad-dialogs-gtk)
endif()

if(VEZORAD_TESTS)
  # A stand-in for the module, without GTK, under the module's file name in a
  # folder of its own: the loader's unit tests load it as the real one.
  add_library(vezorad_gtk_loader_test_module SHARED gtk/gtk_dialogs_loader_test_module.cpp)
  target_include_directories(vezorad_gtk_loader_test_module PRIVATE ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(vezorad_gtk_loader_test_module PROPERTIES
    PREFIX ""
    OUTPUT_NAME vezorad-dialogs-gtk
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/gtk-loader-test-module)
  vezorad_add_test(gtk_dialogs_loader_test gtk/gtk_dialogs_loader_test.cpp)
  target_link_libraries(gtk_dialogs_loader_test PRIVATE vezorad_gtk_loader vezorad_fake_platform)
  target_compile_definitions(gtk_dialogs_loader_test PRIVATE
    FAKE_MODULE_DIR="$<TARGET_FILE_DIR:vezorad_gtk_loader_test_module>")
  add_dependencies(gtk_dialogs_loader_test vezorad_gtk_loader_test_module)
endif()
