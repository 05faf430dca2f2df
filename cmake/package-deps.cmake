# Read by cpack when it makes the package (CPACK_PROJECT_CONFIG_FILE): the
# Depends line. The C and C++ runtime and libcurl come from dpkg-shlibdeps
# run on the program file alone (the dialog module is left out, so that GTK
# stays a recommendation); openssl and ca-certificates are named because the
# program starts the one and trusts the other, which no library link shows.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(VEZORAD_SHLIBDEPS dpkg-shlibdeps)
if(NOT VEZORAD_SHLIBDEPS)
  message(FATAL_ERROR "dpkg-shlibdeps (Debian package dpkg-dev) is needed to make the package")
endif()
set(work "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/vezorad-shlibdeps")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/debian")
file(WRITE "${work}/debian/control" "")
execute_process(
  COMMAND "${VEZORAD_SHLIBDEPS}" -O "-e${CPACK_VEZORAD_PROGRAM}"
  WORKING_DIRECTORY "${work}"
  OUTPUT_VARIABLE shlibs
  ERROR_VARIABLE shlibs_error
  RESULT_VARIABLE shlibs_status
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT shlibs_status EQUAL 0 OR NOT shlibs MATCHES "^shlibs:Depends=(.+)$")
  message(FATAL_ERROR "dpkg-shlibdeps failed on ${CPACK_VEZORAD_PROGRAM}: ${shlibs_error}")
endif()
set(depends "${CMAKE_MATCH_1}")
# Each runtime package the program needs, unless dpkg-shlibdeps named it
# already (libcurl4, with its lowest version).
foreach(package IN LISTS CPACK_VEZORAD_RUNTIME_DEPENDS)
  if(NOT depends MATCHES "(^|, )${package}( |,|$)")
    string(APPEND depends ", ${package}")
  endif()
endforeach()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
