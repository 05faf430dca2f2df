# The Debian package: `cmake --build <build> --target package` writes
# vezorad_<version>-<revision>_amd64.deb into the build folder: the version
# the project's (project(VERSION ...) in the top CMakeLists.txt), the
# revision that of the packaging (VEZORAD_DEB_REVISION below), which makes
# it a non-native package whose own changelog is changelog.Debian.gz
# (cmake/debian/changelog: its top entry is <version>-<revision>).
#
# Layout:
#   /usr/lib/vezorad/vezorad                 the program
#   /usr/lib/vezorad/vezorad-dialogs-gtk.so  its GTK dialog module
#   /usr/bin/vezorad -> ../lib/vezorad/vezorad
#   /etc/vezorad/vezorad.ini                 the settings (a conffile), read
#                                            when none stands beside the program
#   /usr/share/man/man1/vezorad.1.gz         the manual page
#   /usr/share/lintian/overrides/vezorad     lintian's accepted findings
#   /usr/share/doc/vezorad/                  README.md, copyright,
#                                            changelog.Debian.gz, docs/ and
#                                            tools/afip-sim/README.md
#                                            (the pages and their screenshots)
# The program looks for its dialog module in the folder of its own file as the
# system reports it (the link resolved), so program and module share a private
# folder of /usr/lib, where a program's own libraries belong, rather than
# putting a shared library into /usr/bin; the link puts the command on the
# search path.
#
# Only the install rules of the component `deb` below go into the package, and
# they are left out of a plain `cmake --install` (EXCLUDE_FROM_ALL), which
# keeps installing the program and its module side by side in bin/.

if(NOT TARGET vezorad)
  return()
endif()

set(VEZORAD_DEB_LIBDIR lib/vezorad)
install(TARGETS vezorad RUNTIME DESTINATION ${VEZORAD_DEB_LIBDIR} COMPONENT deb EXCLUDE_FROM_ALL)
if(TARGET vezorad-dialogs-gtk)
  install(TARGETS vezorad-dialogs-gtk LIBRARY DESTINATION ${VEZORAD_DEB_LIBDIR} COMPONENT deb EXCLUDE_FROM_ALL)
else()
  message(WARNING "GTK 3 not found: the package will have no dialog module")
endif()

# /usr/bin/vezorad, a relative link made in the build folder and installed as
# a link.
set(VEZORAD_DEB_STAGE ${PROJECT_BINARY_DIR}/deb-stage)
file(MAKE_DIRECTORY ${VEZORAD_DEB_STAGE})
file(CREATE_LINK ../${VEZORAD_DEB_LIBDIR}/vezorad ${VEZORAD_DEB_STAGE}/vezorad SYMBOLIC)
install(FILES ${VEZORAD_DEB_STAGE}/vezorad DESTINATION bin COMPONENT deb EXCLUDE_FROM_ALL)

# The settings: an absolute destination, staged under DESTDIR (see
# CPACK_SET_DESTDIR below) and declared a conffile, so that an upgrade keeps
# the administrator's changes.
install(FILES ${PROJECT_SOURCE_DIR}/config/vezorad.ini DESTINATION /etc/vezorad COMPONENT deb EXCLUDE_FROM_ALL)
file(WRITE ${VEZORAD_DEB_STAGE}/conffiles "/etc/vezorad/vezorad.ini\n")

# The manual page, compressed without a name or a time stamp in the gzip
# header, so the same page gives the same bytes.
find_program(VEZORAD_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${VEZORAD_DEB_STAGE}/vezorad.1.gz
  COMMAND ${VEZORAD_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/man/vezorad.1 > ${VEZORAD_DEB_STAGE}/vezorad.1.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/man/vezorad.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(vezorad_man ALL DEPENDS ${VEZORAD_DEB_STAGE}/vezorad.1.gz)
install(FILES ${VEZORAD_DEB_STAGE}/vezorad.1.gz DESTINATION share/man/man1 COMPONENT deb EXCLUDE_FROM_ALL)

# The package's changelog, compressed as the manual page is:
# changelog.Debian.gz in the doc folder (a package with a revision of its
# own; a native package's would be changelog.gz).
add_custom_command(
  OUTPUT ${VEZORAD_DEB_STAGE}/changelog.Debian.gz
  COMMAND ${VEZORAD_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/cmake/debian/changelog > ${VEZORAD_DEB_STAGE}/changelog.Debian.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
  COMMENT "Compressing the package's changelog"
  VERBATIM)
add_custom_target(vezorad_changelog ALL DEPENDS ${VEZORAD_DEB_STAGE}/changelog.Debian.gz)

# The documentation, laid out as in the repository (README.md beside docs/),
# so that every link between the pages and to the pictures holds.
set(VEZORAD_DEB_DOCDIR share/doc/vezorad)
file(GLOB VEZORAD_DEB_DOCS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
              ${VEZORAD_DEB_STAGE}/changelog.Debian.gz
        DESTINATION ${VEZORAD_DEB_DOCDIR} COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES ${VEZORAD_DEB_DOCS}
        DESTINATION ${VEZORAD_DEB_DOCDIR}/docs COMPONENT deb EXCLUDE_FROM_ALL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/screenshots
        DESTINATION ${VEZORAD_DEB_DOCDIR}/docs COMPONENT deb EXCLUDE_FROM_ALL)
# lintian's accepted findings, each justified in the file.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION share/lintian/overrides RENAME vezorad COMPONENT deb EXCLUDE_FROM_ALL)
# The simulator's page, which README links to: how the program is tried and
# tested without AFIP (the simulator itself is built from the sources).
install(FILES ${PROJECT_SOURCE_DIR}/tools/afip-sim/README.md
        DESTINATION ${VEZORAD_DEB_DOCDIR}/tools/afip-sim COMPONENT deb EXCLUDE_FROM_ALL)

# The package's dependencies are runtime packages only: openssl (the program
# signs and extracts the certificate with it), libcurl4 and ca-certificates
# (HTTPS and the system's store of trusted authorities), and the C and C++
# runtime the program file needs, which dpkg-shlibdeps reads from the program
# alone when the package is made (cmake/package-deps.cmake). GTK 3 is only
# recommended: without it boxes go to the console. (CPack's own
# CPACK_DEBIAN_PACKAGE_SHLIBDEPS would scan the dialog module as well and make
# GTK a dependency.)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vezorad)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(VEZORAD_DEB_REVISION 1)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VEZORAD_DEB_REVISION})
set(CPACK_PACKAGE_VENDOR "vezorad")
set(CPACK_PACKAGE_CONTACT "vezorad maintainers <vezorad@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "batch gateway to AFIP's web service for electronic credit invoices (WSFECRED)")
set(CPACK_PACKAGE_DESCRIPTION
    "vezorad is started by an accounting or billing program once per transaction\n\
with one comma-separated parameter list. It obtains an access ticket from\n\
AFIP's WSAA, calls one WSFECRED operation for the represented company and\n\
leaves the results in comma-separated files, with an error file that lists\n\
every problem of the run. See vezorad(1).")
set(CPACK_DEBIAN_PACKAGE_NAME vezorad)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgtk-3-0")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${VEZORAD_DEB_STAGE}/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_VEZORAD_RUNTIME_DEPENDS openssl libcurl4 ca-certificates)
set(CPACK_VEZORAD_PROGRAM ${PROJECT_BINARY_DIR}/vezorad)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package-deps.cmake)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_SET_DESTDIR TRUE)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL deb)
set(CPACK_OUTPUT_FILE_PREFIX ${PROJECT_BINARY_DIR})
include(CPack)
