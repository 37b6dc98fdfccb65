# Installation on Linux and the Debian package (cpack -G DEB in the build
# directory), laid out as Debian's policy wants it: manual pages compressed
# with gzip -9n (no name or time inside, so the same page always gives the
# same bytes), a machine-readable copyright file and the changelog in
# /usr/share/doc/tally, the program stripped (cmake --install --strip, and
# CPACK_STRIP_FILES for the package). `cmake/deb-check build` builds the
# package and checks it with lintian.
include(GNUInstallDirs)
install(TARGETS tally RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(TALLY_DEB_DIR ${PROJECT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${TALLY_DEB_DIR})

# The copyright file carries the licence's text from LICENSE, after its
# copyright line, each line indented by one space and an empty line written
# " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE TALLY_LICENSE)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
string(FIND "${TALLY_LICENSE}" "Permission is hereby granted" TALLY_LICENSE_AT)
if(TALLY_LICENSE_AT LESS 0)
  message(FATAL_ERROR "LICENSE: no licence text after the copyright line")
endif()
string(SUBSTRING "${TALLY_LICENSE}" ${TALLY_LICENSE_AT} -1 TALLY_LICENSE_TEXT)
string(STRIP "${TALLY_LICENSE_TEXT}" TALLY_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" TALLY_LICENSE_TEXT "${TALLY_LICENSE_TEXT}")
string(REPLACE "\n" "\n " TALLY_LICENSE_TEXT "${TALLY_LICENSE_TEXT}")
set(TALLY_LICENSE_TEXT " ${TALLY_LICENSE_TEXT}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/copyright.in ${TALLY_DEB_DIR}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${TALLY_DEB_DIR}/changelog @ONLY)

# gzip -9n of each manual page and of the changelog, made by the build.
find_program(TALLY_GZIP gzip REQUIRED)
set(TALLY_COMPRESSED)
foreach(source ${PROJECT_SOURCE_DIR}/doc/tally.1 ${PROJECT_SOURCE_DIR}/doc/tally.ctl.5 ${TALLY_DEB_DIR}/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${TALLY_DEB_DIR}/${name}.gz
    COMMAND sh -c "\"$1\" -9n <\"$2\" >\"$3\"" sh ${TALLY_GZIP} ${source} ${TALLY_DEB_DIR}/${name}.gz
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND TALLY_COMPRESSED ${TALLY_DEB_DIR}/${name}.gz)
endforeach()
add_custom_target(tally_compressed_docs ALL DEPENDS ${TALLY_COMPRESSED})

install(FILES ${TALLY_DEB_DIR}/tally.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TALLY_DEB_DIR}/tally.ctl.5.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES doc/tally.ctl.sample README.md ${TALLY_DEB_DIR}/copyright ${TALLY_DEB_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian is told to pass over, with the reason, for the package only.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME tally
  COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# One package of everything: the files of a plain installation and those
# that only the package carries.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
# The C and C++ runtime libraries that the binary links, with the versions
# that dpkg-shlibdeps (package dpkg-dev) finds; without it, the libraries
# alone.
find_program(TALLY_DPKG_SHLIBDEPS dpkg-shlibdeps NO_CACHE)
if(TALLY_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
  # The history keeps its runs through SQLite's runtime library.
  find_package(SQLite3 QUIET)
  if(SQLite3_FOUND)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libsqlite3-0")
  endif()
endif()
