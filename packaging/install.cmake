# Installation and the Debian package: the binary, the manual page, the bash
# completion, the documentation and the example study. The version everywhere
# is the project's version.

include(GNUInstallDirs)

find_program(SCDOC scdoc REQUIRED)
find_program(GZIP gzip REQUIRED)

set(VIGILON_DOC_OUT ${CMAKE_CURRENT_BINARY_DIR}/doc)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/doc/vigilon-support.1.scd.in
  ${VIGILON_DOC_OUT}/vigilon-support.1.scd @ONLY)
# The Debian changelog names the version too; a new version gets a new entry.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog.in ${VIGILON_DOC_OUT}/changelog @ONLY)

# The manual page in roff, and both it and the changelog compressed the way
# Debian installs them (gzip -9n: no name or time stamp, so builds repeat).
add_custom_command(
  OUTPUT ${VIGILON_DOC_OUT}/vigilon-support.1 ${VIGILON_DOC_OUT}/vigilon-support.1.gz
  COMMAND ${SCDOC} < vigilon-support.1.scd > vigilon-support.1
  COMMAND ${GZIP} -9n -c vigilon-support.1 > vigilon-support.1.gz
  DEPENDS ${VIGILON_DOC_OUT}/vigilon-support.1.scd
  WORKING_DIRECTORY ${VIGILON_DOC_OUT}
  COMMENT "Manual page vigilon-support(1)"
  VERBATIM)
add_custom_command(
  OUTPUT ${VIGILON_DOC_OUT}/changelog.gz
  COMMAND ${GZIP} -9n -c changelog > changelog.gz
  DEPENDS ${VIGILON_DOC_OUT}/changelog
  WORKING_DIRECTORY ${VIGILON_DOC_OUT}
  VERBATIM)
add_custom_target(vigilon_manual ALL
  DEPENDS ${VIGILON_DOC_OUT}/vigilon-support.1.gz ${VIGILON_DOC_OUT}/changelog.gz)

set(VIGILON_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/vigilon-support)
install(TARGETS vigilon-support RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VIGILON_DOC_OUT}/vigilon-support.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/completion/vigilon-support
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES
  ${CMAKE_CURRENT_SOURCE_DIR}/README.md
  ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE
  ${CMAKE_CURRENT_SOURCE_DIR}/packaging/copyright
  ${VIGILON_DOC_OUT}/changelog.gz
  DESTINATION ${VIGILON_DOCDIR})
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/examples/ DESTINATION ${VIGILON_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vigilon-support)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the vigilon-support developers")
set(CPACK_PACKAGE_CONTACT "The vigilon-support developers <developers@vigilon-support.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print, convert and merge VIGILON behaviour-observation files")
set(CPACK_PACKAGE_DESCRIPTION
  "The VIGILON programs (VIGILON2 and GROVA) kept the parameters of a study in\n"
  "specification files and every timed test of a subject in a data file.\n"
  "vigilon-support reads those files on a terminal: it shows each session on\n"
  "an 80x25 text screen, prints paginated reports to a printer or a text file,\n"
  "and merges data files.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vigilon-support.example.org/")
# Dependencies from the shared libraries the binary links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The face that draws the PC character set in PDFs and plots; no library
# links it, so it is named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
