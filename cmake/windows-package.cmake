# Installation on Windows and the ZIP (cpack in the build directory of the
# windows preset): one folder that a sysop unpacks beside the mailer.
#   tally.exe
#   tally.ctl.sample       the annotated sample, written for Windows
#   tally.1.txt            the manual pages as text
#   tally.ctl.5.txt
#   README.md, LICENSE
#   example\               the example node; example\run.cmd runs tally.exe on a copy
install(TARGETS tally RUNTIME DESTINATION .)
install(FILES README.md LICENSE DESTINATION .)
install(DIRECTORY examples/ DESTINATION example PATTERN run EXCLUDE)

set(TALLY_WIN_DIR ${PROJECT_BINARY_DIR}/windows)
file(MAKE_DIRECTORY ${TALLY_WIN_DIR})

# The sample tally.ctl for Windows, with CR LF line ends. Windows uses the
# paths as written, drive letters included, so no DriveX line is needed:
# the sample's Drive lines are there, commented out, for a mailer's tree
# that has moved. An active one would send drive C: to a directory that a
# Windows machine does not have.
file(READ ${PROJECT_SOURCE_DIR}/doc/tally.ctl.sample TALLY_SAMPLE)
string(REGEX REPLACE "(^|\n)([ \t]*[Dd][Rr][Ii][Vv][Ee][A-Za-z][ \t])" "\\1#\\2" TALLY_SAMPLE "${TALLY_SAMPLE}")
string(REGEX MATCH "(^|\n)[ \t]*[Dd][Rr][Ii][Vv][Ee][A-Za-z][ \t]" TALLY_ACTIVE_DRIVE "${TALLY_SAMPLE}")
if(TALLY_ACTIVE_DRIVE)
  message(FATAL_ERROR "doc/tally.ctl.sample: a Drive line is left active in the Windows sample")
endif()
# Where the text names a Linux command or path, the Windows one.
string(REPLACE "\"man 5 tally.ctl\"" "tally.ctl.5.txt" TALLY_SAMPLE "${TALLY_SAMPLE}")
string(REPLACE "/path/to/tally.ctl" "C:\\FIDO\\TALLY\\tally.ctl" TALLY_SAMPLE "${TALLY_SAMPLE}")
set(TALLY_SAMPLE "; This copy is for Windows: paths are used as written, drive letters
; included, so the DriveX lines below are commented out. Give one only when
; the mailer's tree has moved: DriveC D:\\OLD_C sends every C:\\ path there.
;
${TALLY_SAMPLE}")
string(REPLACE "\r\n" "\n" TALLY_SAMPLE "${TALLY_SAMPLE}")
string(REPLACE "\n" "\r\n" TALLY_SAMPLE "${TALLY_SAMPLE}")
file(WRITE ${TALLY_WIN_DIR}/tally.ctl.sample.new "${TALLY_SAMPLE}")
file(COPY_FILE ${TALLY_WIN_DIR}/tally.ctl.sample.new ${TALLY_WIN_DIR}/tally.ctl.sample ONLY_IF_DIFFERENT)
file(REMOVE ${TALLY_WIN_DIR}/tally.ctl.sample.new)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS doc/tally.ctl.sample)
install(FILES ${TALLY_WIN_DIR}/tally.ctl.sample DESTINATION .)

# The manual pages as text, rendered by the build host's groff.
find_program(TALLY_GROFF groff NO_CACHE)
if(TALLY_GROFF)
  set(TALLY_MAN_TEXTS)
  foreach(page tally.1 tally.ctl.5)
    add_custom_command(OUTPUT ${TALLY_WIN_DIR}/${page}.txt
      COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/man-to-text ${PROJECT_SOURCE_DIR}/doc/${page} ${TALLY_WIN_DIR}/${page}.txt
      DEPENDS ${PROJECT_SOURCE_DIR}/doc/${page} ${PROJECT_SOURCE_DIR}/cmake/man-to-text
      COMMENT "Rendering ${page} as text"
      VERBATIM)
    list(APPEND TALLY_MAN_TEXTS ${TALLY_WIN_DIR}/${page}.txt)
  endforeach()
  add_custom_target(tally_man_texts ALL DEPENDS ${TALLY_MAN_TEXTS})
  install(FILES ${TALLY_MAN_TEXTS} DESTINATION .)
else()
  message(WARNING "groff not found (Debian: apt-get install groff-base): the ZIP will lack the manual pages")
endif()

# tally-<version>-win64.zip, "~" of the version written "-".
string(REPLACE "~" "-" TALLY_ZIP_VERSION "${TALLY_PACKAGE_VERSION}")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "tally-${TALLY_ZIP_VERSION}-win64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
