# Installation and the Debian package: the binary, the manual page, the bash
# completion, the documentation and the example study. The version everywhere
# is the project's version.

include(GNUInstallDirs)

find_program(SCDOC scdoc REQUIRED)
find_program(GZIP gzip REQUIRED)

# One date for the build, so that two builds of one commit give the same
# package: SOURCE_DATE_EPOCH when set at configure time, else the time of the
# last commit when the source is a git checkout of its own, else the date of
# release 0.1.0 (Tue, 22 Dec 2026 18:00:00 +0000). The manual page's date,
# the changelog's date and every file time in the package are this one.
set(VIGILON_FALLBACK_DATE_EPOCH 1797962400)
set(VIGILON_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
set(VIGILON_DATE_FROM "SOURCE_DATE_EPOCH")
if(VIGILON_SOURCE_DATE_EPOCH STREQUAL "")
  set(VIGILON_SOURCE_DATE_EPOCH ${VIGILON_FALLBACK_DATE_EPOCH})
  set(VIGILON_DATE_FROM "the fallback date")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel --absolute-git-dir
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
      OUTPUT_VARIABLE vigilon_git_dirs RESULT_VARIABLE vigilon_git_status
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REPLACE "\n" ";" vigilon_git_dirs "${vigilon_git_dirs}")
    list(LENGTH vigilon_git_dirs vigilon_git_count)
    if(vigilon_git_status EQUAL 0 AND vigilon_git_count EQUAL 2)
      list(GET vigilon_git_dirs 0 vigilon_git_top)
      list(GET vigilon_git_dirs 1 vigilon_git_dir)
      file(REAL_PATH ${CMAKE_CURRENT_SOURCE_DIR} vigilon_source_real)
      # A source tree unpacked inside some other repository takes no date
      # from that repository.
      if(vigilon_git_top STREQUAL vigilon_source_real)
        execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
          WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
          OUTPUT_VARIABLE vigilon_commit_time RESULT_VARIABLE vigilon_git_status
          OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(vigilon_git_status EQUAL 0 AND vigilon_commit_time MATCHES "^[0-9]+$")
          set(VIGILON_SOURCE_DATE_EPOCH ${vigilon_commit_time})
          set(VIGILON_DATE_FROM "the last commit")
        endif()
        # A new commit configures again, and so takes the new date.
        if(EXISTS ${vigilon_git_dir}/logs/HEAD)
          set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vigilon_git_dir}/logs/HEAD)
        endif()
      endif()
    endif()
  endif()
endif()
if(NOT VIGILON_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${VIGILON_SOURCE_DATE_EPOCH}\", not a count of seconds")
endif()
message(STATUS "Package date: ${VIGILON_SOURCE_DATE_EPOCH}, from ${VIGILON_DATE_FROM}")
# string(TIMESTAMP) reads SOURCE_DATE_EPOCH in place of the clock: the
# changelog's date in the form Debian's changelogs write it.
set(vigilon_outer_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${VIGILON_SOURCE_DATE_EPOCH})
string(TIMESTAMP VIGILON_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${vigilon_outer_epoch}")
if(vigilon_outer_epoch STREQUAL "")
  unset(ENV{SOURCE_DATE_EPOCH})
endif()

# The project names no person or list: the package's Maintainer, and the
# changelog's, is the project itself. It names no Homepage: it has none.
set(VIGILON_MAINTAINER "vigilon-support developers <vigilon-support@localhost>")

set(VIGILON_DOC_OUT ${CMAKE_CURRENT_BINARY_DIR}/doc)
# The date alone, so that a new date builds the manual page again.
file(CONFIGURE OUTPUT ${VIGILON_DOC_OUT}/source_date_epoch CONTENT "${VIGILON_SOURCE_DATE_EPOCH}\n")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/doc/vigilon-support.1.scd.in
  ${VIGILON_DOC_OUT}/vigilon-support.1.scd @ONLY)
# The Debian changelog names the version, the maintainer and the build's
# date; a new version gets a new entry.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog.in ${VIGILON_DOC_OUT}/changelog @ONLY)

# The manual page in roff, and both it and the changelog compressed the way
# Debian installs them (gzip -9n: no name or time stamp, so builds repeat).
add_custom_command(
  OUTPUT ${VIGILON_DOC_OUT}/vigilon-support.1 ${VIGILON_DOC_OUT}/vigilon-support.1.gz
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${VIGILON_SOURCE_DATE_EPOCH}
    ${SCDOC} < vigilon-support.1.scd > vigilon-support.1
  COMMAND ${GZIP} -9n -c vigilon-support.1 > vigilon-support.1.gz
  DEPENDS ${VIGILON_DOC_OUT}/vigilon-support.1.scd ${VIGILON_DOC_OUT}/source_date_epoch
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
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/doc/engineering.md DESTINATION ${VIGILON_DOCDIR}/doc)
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/examples/ DESTINATION ${VIGILON_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vigilon-support)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the vigilon-support developers")
set(CPACK_PACKAGE_CONTACT "${VIGILON_MAINTAINER}")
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
# Dependencies from the shared libraries the binary links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The face that draws the PC character set in PDFs and plots; no library
# links it, so it is named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Fixed modes in the staged tree, and the lintian overrides (see there).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/packaging/cpack_staging.cmake)
set(CPACK_VIGILON_LINTIAN_OVERRIDES ${CMAKE_CURRENT_SOURCE_DIR}/packaging/lintian-overrides)
# cpack reads this file before it packs: it gives the DEB generator the
# build's date, which it takes for every time in the archive (the ar members,
# control.tar and data.tar), whatever SOURCE_DATE_EPOCH cpack itself sees.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/cpack_date.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/cpack_date.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/cpack_date.cmake)
include(CPack)
